; FAULTS.COM: the faults that DOSBox cannot make, made for the tests of the
; DOS program, as a resident program started before it. DOSBox's drives
; never fail a read, and its keyboard gives no Ctrl-Break (it sends Ctrl+Pause
; as Pause). Started as
;   FAULTS R   every read of a file (handle 5 and up) meets a disk read
;              fault: DOS's critical-error handler (INT 24h) is asked with
;              error code 0Bh, as DOS asks it, and when it fails the call the
;              read ends with carry set and error 53h;
;   FAULTS 2   the same from the second read of a file on;
;   FAULTS B   the first key typed is taken for Ctrl-Break, as the keyboard
;              BIOS takes that: once the keyboard's interrupt (INT 9) has
;              put the key in the buffer, the buffer is emptied, the BIOS's
;              break flag set, a 0000h key put in, and INT 1Bh raised;
;   FAULTS E   once a program has asked the keyboard BIOS 100 times in a row
;              whether a key is waiting (INT 16h AH=01h or 11h) and found
;              none, as it does while it waits, Esc is typed: a key that
;              comes during a wait, which no window's timing can promise;
;   FAULTS X   the same with the key x;
;   FAULTS C   the same with Ctrl-Break, made as for FAULTS B.

bits 16
org 100h

        jmp     install

old21:  dd 0
old09:  dd 0
old16:  dd 0
fault:  db 0
passed: db 0            ; reads still to let through
broken: db 0
polls:  db 100          ; key tests without a key still to come before the key

dos_hook:
        cmp     byte [cs:fault], 'R'
        jne     .chain
        cmp     ah, 3Fh
        jne     .chain
        cmp     bx, 5
        jb      .chain
        cmp     byte [cs:passed], 0
        je      .fail
        dec     byte [cs:passed]
        jmp     .chain
.fail:
        push    bx
        push    cx
        push    dx
        push    si
        push    di
        push    bp
        push    ds
        push    es
        mov     ah, 08h         ; reading, failing allowed
        mov     al, 2           ; drive C:
        mov     di, 0Bh         ; read fault
        int     24h
        pop     es
        pop     ds
        pop     bp
        pop     di
        pop     si
        pop     dx
        pop     cx
        pop     bx
        mov     ax, 53h         ; "fail on INT 24h"
        stc
        retf    2               ; the caller's flags dropped: carry stays set
.chain:
        jmp     far [cs:old21]

keyboard_hook:
        pushf
        call    far [cs:old09]
        cmp     byte [cs:fault], 'B'
        jne     .return
        cmp     byte [cs:broken], 0
        jne     .return
        push    ax
        push    ds
        mov     ax, 40h         ; the BIOS data area
        mov     ds, ax
        mov     ax, [1Ah]       ; the keyboard buffer's head
        cmp     ax, [1Ch]       ; and tail: a key typed?
        je      .done
        mov     [1Ch], ax       ; the buffer emptied
        call    ctrl_break
.done:
        pop     ds
        pop     ax
.return:
        iret

; Ctrl-Break as the keyboard BIOS makes it, once.
ctrl_break:
        push    ax
        push    cx
        push    ds
        mov     byte [cs:broken], 1
        mov     ax, 40h
        mov     ds, ax
        mov     byte [71h], 80h ; the break flag
        mov     ah, 05h         ; the 0000h key into the buffer
        xor     cx, cx
        int     16h
        int     1Bh
        pop     ds
        pop     cx
        pop     ax
        ret

key_test_hook:
        cmp     ah, 01h
        je      .test
        cmp     ah, 11h
        jne     .chain
.test:
        cmp     byte [cs:polls], 0
        je      .chain
        pushf
        call    far [cs:old16]  ; the key test itself: zero flag set for none
        jnz     .key
        dec     byte [cs:polls]
        jnz     .chain
        cmp     byte [cs:fault], 'C'
        jne     .type
        call    ctrl_break
        jmp     .chain
.type:
        push    ax
        push    cx
        mov     cx, 011Bh       ; Esc: its scan code and character
        cmp     byte [cs:fault], 'E'
        je      .put
        mov     cx, 2D78h       ; x
.put:
        mov     ah, 05h
        pushf
        call    far [cs:old16]
        pop     cx
        pop     ax
        jmp     .chain
.key:
        mov     byte [cs:polls], 100 ; only tests in a row count
.chain:
        jmp     far [cs:old16]

resident_end:

install:
        ; the fault's letter: the first one in the command tail
        mov     si, 81h
.skip:  lodsb
        cmp     al, ' '
        je      .skip
        cmp     al, '2'
        jne     .letter
        mov     byte [passed], 1
        mov     al, 'R'
.letter:
        and     al, 0DFh        ; upper case
        mov     [fault], al
        mov     ax, 3521h
        int     21h
        mov     [old21], bx
        mov     [old21 + 2], es
        mov     ax, 3509h
        int     21h
        mov     [old09], bx
        mov     [old09 + 2], es
        mov     ax, 3516h
        int     21h
        mov     [old16], bx
        mov     [old16 + 2], es
        mov     ax, 2521h
        mov     dx, dos_hook
        int     21h
        mov     ax, 2509h
        mov     dx, keyboard_hook
        int     21h
        cmp     byte [fault], 'B'
        je      .resident
        cmp     byte [fault], 'R'
        je      .resident
        mov     ax, 2516h
        mov     dx, key_test_hook
        int     21h
.resident:
        ; stay resident: the PSP and the hooks, in paragraphs
        mov     dx, (resident_end - $$ + 100h + 15) / 16
        mov     ax, 3100h
        int     21h
