/* The layout of the .COM program: one 64 KB segment, the image from offset
   100h (after the program segment prefix), the zeroed data after it, the
   stack at the segment's top. */
OUTPUT_FORMAT(binary)
ENTRY(_start)

/* The command tail in the program segment prefix: its length, then the
   characters, ended by a carriage return. */
dos_command_tail = 0x80;

SECTIONS
{
  . = 0x100;
  .text : {
    KEEP(*(.startup))
    *(.text .text.*)
  }
  .rodata : { *(.rodata .rodata.*) }
  .init_array : {
    __init_array_start = .;
    KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
    KEEP(*(.init_array))
    __init_array_end = .;
  }
  .data : { *(.data .data.*) }
  __image_end = .;
  .bss (NOLOAD) : {
    __bss_start = .;
    *(.bss .bss.*)
    *(COMMON)
    __bss_end = .;
  }
  /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) *(.fini_array*) }
}

/* The stack takes what the segment has left: at least 8 KB of it. */
ASSERT(__bss_end <= 0xE000, "the program and its data leave less than 8 KB of stack in the 64 KB segment")
