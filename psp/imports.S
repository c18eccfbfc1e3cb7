# imports.S: the system calls the program makes, by library and function
# number. Each library gets a 20-byte entry in .lib.stub, its numbers in
# .rodata.sceNid and, in the same order, an 8-byte stub per function in
# .sceStub.text, which the loader fills with a jump back and the system call.
# Each stub is a function of the name given here; system.h declares them.
        .set noreorder
        .set noat

        .macro library name, word
        .section .rodata.sceResident, "a"
\name\()_text:
        .asciz "\name"
        .section .lib.stub, "a", @progbits
        .align 2
        .word \name\()_text
        .word \word                     # version and flags
        .byte 5, 0                      # entry size in words, variables
        .hword (\name\()_stubs_end - \name\()_stubs) / 8
        .word \name\()_nids
        .word \name\()_stubs
        .section .rodata.sceNid, "a"
        .align 2
\name\()_nids:
        .section .sceStub.text, "ax", @progbits
        .align 3
\name\()_stubs:
        .endm

        .macro function nid, symbol
        .section .rodata.sceNid, "a"
        .word \nid
        .section .sceStub.text, "ax", @progbits
        .globl \symbol
        .type \symbol, @function
\symbol:
        jr $ra
        nop
        .size \symbol, 8
        .endm

        .macro end name
        .section .sceStub.text, "ax", @progbits
\name\()_stubs_end:
        .endm

        library sceDisplay, 0x40010000
        function 0x0E20F177, sceDisplaySetMode
        function 0x289D82FE, sceDisplaySetFrameBuf
        function 0x984C27E7, sceDisplayWaitVblankStart
        function 0x9C6EAAD7, sceDisplayGetVcount
        end sceDisplay

        library sceCtrl, 0x40010000
        function 0x6A2774F3, sceCtrlSetSamplingCycle
        function 0x1F4011E6, sceCtrlSetSamplingMode
        function 0x3A622550, sceCtrlPeekBufferPositive
        end sceCtrl

        library IoFileMgrForUser, 0x40010000
        function 0x109F50BC, sceIoOpen
        function 0x810C4BC3, sceIoClose
        function 0x6A638D83, sceIoRead
        function 0x42EC03AC, sceIoWrite
        function 0x27EB27B8, sceIoLseek
        function 0xF27A9C51, sceIoRemove
        function 0x55F4717D, sceIoChdir
        end IoFileMgrForUser

        library LoadExecForUser, 0x40010000
        function 0x05572A5F, sceKernelExitGame
        function 0x4AC57943, sceKernelRegisterExitCallback
        end LoadExecForUser

        library ThreadManForUser, 0x40010000
        function 0x446D8DE6, sceKernelCreateThread
        function 0xF475845D, sceKernelStartThread
        function 0xCEADEB47, sceKernelDelayThread
        function 0x82826F70, sceKernelSleepThreadCB
        function 0xE81CAF8F, sceKernelCreateCallback
        function 0x82BC5777, sceKernelGetSystemTimeWide
        end ThreadManForUser

        library SysMemUserForUser, 0x40000000
        function 0x237DBD4F, sceKernelAllocPartitionMemory
        function 0x9D9A5BA1, sceKernelGetBlockHeadAddr
        function 0xA291F107, sceKernelMaxFreeMemSize
        end SysMemUserForUser

        library UtilsForUser, 0x40010000
        function 0x27CC57F0, sceKernelLibcTime
        end UtilsForUser

        library scePower, 0x40010000
        function 0x737486F2, scePowerSetClockFrequency
        end scePower
