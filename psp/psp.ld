/* psp.ld: the program as one loadable segment linked at 0, readable, writable
   and executable, which tools/psppack turns into a relocatable module: the
   loader moves it wherever it finds room. The tables the loader reads (module
   info, exports, imports and their stubs) keep their own sections, and the
   constructors' list has bounds that the start-up walks. */
OUTPUT_FORMAT("elf32-tradlittlemips")
OUTPUT_ARCH(mips)
ENTRY(module_start)
PHDRS
{
  program PT_LOAD FLAGS(7);
}
SECTIONS
{
  . = 0;
  .text : { *(.text .text.*) } :program
  .sceStub.text : { *(.sceStub.text) }
  .rodata.sceModuleInfo : { KEEP(*(.rodata.sceModuleInfo)) }
  .lib.ent : { __lib_ent_top = .; KEEP(*(.lib.ent)) __lib_ent_bottom = .; }
  .lib.stub : { __lib_stub_top = .; KEEP(*(.lib.stub)) __lib_stub_bottom = .; }
  .rodata.sceResident : { KEEP(*(.rodata.sceResident)) }
  .rodata.sceNid : { KEEP(*(.rodata.sceNid)) }
  .rodata : { *(.rodata .rodata.*) }
  .init_array : {
    __init_array_start = .;
    KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*) SORT_BY_INIT_PRIORITY(.ctors.*)))
    KEEP(*(.init_array .ctors))
    __init_array_end = .;
  }
  .fini_array : { KEEP(*(.fini_array .fini_array.*)) }
  .data : { *(.data .data.*) }
  . = ALIGN(16);
  _gp = . + 0x7ff0;
  .bss : { __bss_start = .; *(.bss .bss.* .sbss .sbss.* .scommon COMMON) . = ALIGN(16); __bss_end = .; }
  /DISCARD/ : { *(.MIPS.abiflags) *(.reginfo) *(.pdr) *(.gnu.attributes) *(.comment) *(.eh_frame) *(.note .note.*) *(.mdebug.*) }
}
