# module.S: the module's information and its exports, which the loader reads
# to start the program: its name, the bounds of its export and import tables,
# and module_start (psp/start.cpp) with the module information itself.
        .section .rodata.sceModuleInfo, "a", @progbits
        .align 2
        .globl module_info
        .type module_info, @object
module_info:
        .hword 0                        # attributes: a user module
        .byte 1, 1                      # version
        .ascii "omss"
        .space 28 - 4                   # the name, padded with zeros
        .word _gp
        .word __lib_ent_top, __lib_ent_bottom
        .word __lib_stub_top, __lib_stub_bottom
        .size module_info, 52

        .section .rodata.sceResident, "a"
        .align 2
exports:
        .word 0xD632ACDB                # module_start
        .word 0xF01D73A7                # module_info
        .word module_start
        .word module_info

        .section .lib.ent, "a", @progbits
        .align 2
        .word 0                         # the system library
        .hword 0                        # version
        .hword 0x8000                   # attributes
        .byte 4, 1                      # entry size in words, variables
        .hword 1                        # functions
        .word exports
