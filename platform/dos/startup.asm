; The DOS program's start and its interrupt handlers. DOS loads a .COM at
; offset 100h with every segment register on the program's own segment and
; the stack at its top; the C++ code is 386 code in real mode (GCC's -m16),
; whose calls push 32-bit return addresses.

bits 16

section .startup progbits alloc exec

extern DosMain
extern __bss_start, __bss_end, __init_array_start, __init_array_end
global _start

; The status of a run on a processor before the 386, which would stop at the
; first 386 instruction: a status of its own, as for a card without mode 2Dh.
OLD_PROCESSOR_STATUS equ 203

; Until the processor is known to be a 386 or later, only the 8086's
; instructions: the assembler refuses any other here.
cpu 8086

_start:
        ; FLAGS bits 12-15 as the processor keeps them: the 8086 and the
        ; 80186 hold them all set, the 286 in real mode all clear, whatever
        ; is written; the 386 keeps what is written to bits 12-14 (IOPL and
        ; NT, which in real mode change nothing). The flags are put back.
        pushf
        pushf
        pop     ax
        and     ax, 0FFFh
        push    ax
        popf
        pushf
        pop     ax
        and     ax, 0F000h
        cmp     ax, 0F000h
        je      .old_processor
        pushf
        pop     ax
        or      ax, 7000h
        push    ax
        popf
        pushf
        pop     ax
        popf
        test    ax, 7000h
        jnz     processor_known
.old_processor:
        mov     ah, 40h         ; the line on standard error
        mov     bx, 2
        mov     cx, old_processor_line_end - old_processor_line
        mov     dx, old_processor_line
        int     21h
        mov     ax, 4C00h | OLD_PROCESSOR_STATUS
        int     21h

old_processor_line:
        db      "WELLO needs a 386 or later processor; this one is older.", 13, 10
old_processor_line_end:

cpu 386

processor_known:
        cld
        ; DOS does not clear the memory after the program's image.
        mov     di, __bss_start
        mov     cx, __bss_end
        sub     cx, di
        xor     al, al
        rep stosb
        ; The compiled code addresses the stack through ESP.
        movzx   esp, sp
        ; The constructors of the static objects, in order.
        mov     si, __init_array_start
.constructor:
        cmp     si, __init_array_end
        jae     .main
        push    si
        mov     eax, [si]
        call    eax
        pop     si
        add     si, 4
        jmp     .constructor
.main:
        call    dword DosMain
        ; DosMain ends the program itself; should it return, end with 0.
        mov     ax, 4C00h
        int     21h

section .text progbits alloc exec

; Ctrl-Break pressed (INT 1Bh from the keyboard BIOS) or Ctrl-C met by DOS
; (INT 23h): a flag that the screen output and the key read act on. An IRET
; from INT 23h lets DOS go on with the call.
global DosBreakHandler
DosBreakHandler:
        mov     byte [cs:dos_break_pressed], 1
        iret

; A disk error (INT 24h): its code is kept, and the call fails, so that the
; read ends with an error instead of DOS's "Abort, Retry, Fail?".
global DosCriticalErrorHandler
DosCriticalErrorHandler:
        mov     ax, di
        mov     byte [cs:dos_critical_error], al
        mov     byte [cs:dos_critical_error_seen], 1
        mov     al, 3
        iret

section .data progbits alloc write

global dos_break_pressed, dos_critical_error, dos_critical_error_seen
dos_break_pressed:       db 0
dos_critical_error:      db 0
dos_critical_error_seen: db 0
