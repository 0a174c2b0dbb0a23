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
; Started as FAULTS 86 [TAIL] or FAULTS 286 [TAIL], it stays only while it
; runs WELLO.COM with TAIL as its command tail, as on that processor: one
; instruction at a time (the trap flag, INT 1), each PUSHF's word given the
; FLAGS bits 12-15 as that processor keeps them (8086: all set; 286 in real
; mode: all clear), and the program ended with status 6, as the 286 ends at
; an invalid opcode (INT 6), at the first instruction that processor does
; not have (the 8086: those of the 80186 and later; the 286: those of the
; 386). WELLO.COM's status is then FAULTS.COM's. FAULTS 386 [TAIL] runs it
; the same way with nothing changed, to show that the stepping itself
; changes nothing.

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
        cmp     al, '8'
        je      old_processor
        cmp     al, '3'
        je      old_processor
        cmp     al, '2'
        jne     .letter
        cmp     byte [si], '8'
        je      old_processor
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

; The processor's first digit: '8' (8086), '2' (286) or '3' (386).
NEWER_INSTRUCTION_STATUS equ 6

old_processor:
        mov     [processor], al
.word:  lodsb                   ; the rest of the word
        cmp     al, ' '
        ja      .word
        dec     si
        ; the child's command tail: the rest of ours, with its length
        mov     di, child_tail + 1
        xor     cx, cx
.copy:  lodsb
        stosb
        cmp     al, 13
        je      .copied
        inc     cx
        jmp     .copy
.copied:
        mov     [child_tail], cl
        ; the memory past this program freed for the child
        mov     sp, stack_top
        mov     ah, 4Ah
        mov     bx, (program_end - $$ + 100h + 15) / 16
        int     21h
        mov     [block + 4], cs
        mov     [block + 8], cs
        mov     [block + 12], cs
        mov     ax, 4B01h       ; load, do not run
        mov     dx, child_name
        mov     bx, block
        int     21h
        jnc     .loaded
        mov     ax, 4CFFh
        int     21h
.loaded:
        mov     ah, 62h         ; the loaded program's PSP is the current one
        int     21h
        mov     [child_segment], bx
        mov     es, bx
        mov     word [es:0Ah], child_ended ; where its end returns to
        mov     [es:0Ch], cs
        mov     ax, 2522h
        mov     dx, child_ended
        int     21h
        mov     ax, 3501h
        int     21h
        mov     [old01], bx
        mov     [old01 + 2], es
        mov     ax, 2501h
        mov     dx, step
        int     21h
        mov     [our_sp], sp
        mov     bx, [child_segment]
        cli
        mov     ss, [block_ss]
        mov     sp, [block_sp]
        sti
        pop     ax              ; the value of AX at the start
        mov     ds, bx
        mov     es, bx
        pushf
        pop     ax
        or      ax, 0100h       ; the trap flag
        push    ax
        push    word [cs:block_cs]
        push    word [cs:block_ip]
        iret

child_ended:
        cli
        mov     ax, cs
        mov     ds, ax
        mov     es, ax
        mov     ss, ax
        mov     sp, [our_sp]
        sti
        pushf
        pop     ax
        and     ax, 0FEFFh
        push    ax
        popf
        push    ds
        lds     dx, [old01]
        mov     ax, 2501h
        int     21h
        pop     ds
        mov     ah, 4Dh         ; the child's status
        int     21h
        mov     ah, 4Ch
        int     21h

; INT 1, after each of the child's instructions: the frame is the child's
; IP, CS and FLAGS at [bp + 2], and its stack's top at [bp + 8].
step:
        push    bp
        mov     bp, sp
        push    ax
        push    si
        push    ds
        mov     ax, [bp + 4]
        cmp     ax, [cs:child_segment]
        jne     .done           ; the stepping of DOS's or the BIOS's code
        cmp     byte [cs:after_pushf], 0
        je      .next
        mov     byte [cs:after_pushf], 0
        cmp     byte [cs:processor], '8'
        jne     .not_8086
        or      word [bp + 8], 0F000h
        jmp     .next
.not_8086:
        cmp     byte [cs:processor], '2'
        jne     .next
        and     word [bp + 8], 0FFFh
.next:
        lds     si, [bp + 2]    ; the next instruction, past its prefixes
.prefix:
        lodsb
        cmp     al, 26h
        je      .prefix
        cmp     al, 2Eh
        je      .prefix
        cmp     al, 36h
        je      .prefix
        cmp     al, 3Eh
        je      .prefix
        cmp     al, 0F0h
        je      .prefix
        cmp     al, 0F2h
        je      .prefix
        cmp     al, 0F3h
        je      .prefix
        cmp     al, 9Ch
        jne     .not_pushf
        mov     byte [cs:after_pushf], 1
.not_pushf:
        cmp     al, 9Dh
        jne     .not_popf
        or      word [bp + 8], 0100h ; the flags it pops keep the trap flag
.not_popf:
        cmp     byte [cs:processor], '8'
        je      .check_8086
        cmp     byte [cs:processor], '2'
        jne     .done
        cmp     al, 0Fh         ; the 386's: two-byte opcodes, FS, GS, the size prefixes
        je      .newer
        cmp     al, 64h
        jb      .done
        cmp     al, 67h
        jbe     .newer
        jmp     .done
.check_8086:
        cmp     al, 0Fh         ; the 80186's and later: 60h-6Fh, C0h, C1h, C8h, C9h
        je      .newer
        cmp     al, 60h
        jb      .done
        cmp     al, 6Fh
        jbe     .newer
        cmp     al, 0C0h
        je      .newer
        cmp     al, 0C1h
        je      .newer
        cmp     al, 0C8h
        je      .newer
        cmp     al, 0C9h
        je      .newer
.done:
        pop     ds
        pop     si
        pop     ax
        pop     bp
        iret
.newer:
        mov     ax, 4C00h | NEWER_INSTRUCTION_STATUS
        int     21h

processor:      db 0
after_pushf:    db 0
child_segment:  dw 0
old01:          dd 0
our_sp:         dw 0
child_name:     db "WELLO.COM", 0
block:          dw 0            ; the environment: this program's
                dw child_tail, 0
                dw 5Ch, 0
                dw 6Ch, 0
block_sp:       dw 0
block_ss:       dw 0
block_ip:       dw 0
block_cs:       dw 0
child_tail:     times 128 db 0
                times 256 db 0
stack_top:
program_end:
