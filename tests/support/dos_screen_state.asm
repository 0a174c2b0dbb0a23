; STATE.COM: what the screen holds after a program has ended, for the tests
; in DOSBox. Writes STATE.BIN: the video mode (INT 10h AH=0Fh), the cursor's
; row and column, and the 80 x 25 cells of the colour text screen (character
; and attribute, 4,000 bytes). Its exit status is the video mode.

bits 16
org 100h

        mov     ah, 0Fh
        int     10h
        and     al, 7Fh
        mov     [mode], al
        mov     ah, 03h
        mov     bh, 0
        int     10h
        mov     [row], dh
        mov     [column], dl
        ; the text screen's cells, copied into this segment
        push    ds
        mov     ax, 0B800h
        mov     ds, ax
        xor     si, si
        mov     di, cells
        mov     cx, 4000
        rep movsb
        pop     ds
        mov     ah, 3Ch
        xor     cx, cx
        mov     dx, name
        int     21h
        jc      .failed
        mov     bx, ax
        mov     ah, 40h
        mov     cx, 4003
        mov     dx, mode
        int     21h
        mov     ah, 3Eh
        int     21h
        mov     ah, 4Ch
        mov     al, [mode]
        int     21h
.failed:
        mov     ax, 4CFFh
        int     21h

name:   db "STATE.BIN", 0
mode:   db 0
row:    db 0
column: db 0
cells:
