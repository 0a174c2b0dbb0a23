; The DOS program's start and its interrupt handlers. DOS loads a .COM at
; offset 100h with every segment register on the program's own segment and
; the stack at its top; the C++ code is 386 code in real mode (GCC's -m16),
; whose calls push 32-bit return addresses.

bits 16

section .startup progbits alloc exec

extern DosMain
extern __bss_start, __bss_end, __init_array_start, __init_array_end
global _start

_start:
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
