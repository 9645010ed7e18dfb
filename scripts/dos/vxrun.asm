; vxrun.com: the DOS half of scripts/dos-runner. It starts one DOS program
; with a command tail taken byte for byte from a file, so that no DOS shell
; ever reads the tail: no character in it can redirect, pipe or start
; anything else.
;
; Input, D:\RUN.DAT (written by the runner):
;   working folder (ASCIIZ; "C:\BER" style, empty: stay where we are)
;   program (ASCIIZ; as DOS EXEC takes it: relative to the folder, or with
;   drive and path, with its extension)
;   one byte: the tail's length (at most 126), then the tail's bytes
; Output:
;   D:\OUT.TXT  what the program writes to its standard output and error
;   D:\RC.TXT   "R n" with the program's exit code n; "E n" when DOS could
;               not start it (n: the DOS error code); "D" when the working
;               folder cannot be entered; "I" when RUN.DAT is unreadable
;
; Build: nasm -f bin -o VXRUN.COM vxrun.asm
cpu 8086
org 100h

start:
        mov     sp, stack_top
        ; A .COM owns all memory: give back what lies past our stack, so
        ; that EXEC has room for the program.
        mov     bx, (program_end - start + 100h + 15) / 16
        mov     ah, 4Ah
        int     21h

        ; Read the request.
        mov     ax, 3D00h
        mov     dx, run_name
        int     21h
        jc      bad_request
        mov     bx, ax
        mov     ah, 3Fh
        mov     cx, request_size
        mov     dx, request
        int     21h
        pushf
        push    ax
        mov     ah, 3Eh
        int     21h
        pop     cx                      ; bytes read
        popf
        jc      bad_request

        ; Find the three parts; every one must lie inside what was read.
        mov     si, request
        mov     di, request
        add     di, cx                  ; DI: end of the data
        call    skip_string
        jc      bad_request
        mov     [program_ptr], si
        call    skip_string
        jc      bad_request
        cmp     si, di
        jae     bad_request
        xor     ch, ch
        mov     cl, [si]                ; the tail's length
        cmp     cl, 126
        ja      bad_request
        inc     si
        mov     ax, si
        add     ax, cx
        cmp     ax, di
        ja      bad_request

        ; The tail as DOS keeps it: length, bytes, CR.
        mov     [tail], cl
        mov     di, tail + 1
        rep movsb
        mov     byte [di], 0Dh

        ; The working folder: its drive, then the folder itself.
        mov     si, request
        cmp     byte [si], 0
        je      folder_done
        cmp     byte [si + 1], ':'
        jne     enter_folder
        mov     dl, [si]
        and     dl, 0DFh                ; upper case
        sub     dl, 'A'
        mov     ah, 0Eh
        int     21h
        mov     ah, 19h                 ; did the drive change?
        int     21h
        cmp     al, dl
        jne     bad_folder
enter_folder:
        mov     dx, request
        mov     ah, 3Bh
        int     21h
        jc      bad_folder
folder_done:

        ; Standard output and error go to D:\OUT.TXT.
        mov     ah, 3Ch
        xor     cx, cx
        mov     dx, out_name
        int     21h
        jc      no_capture
        mov     bx, ax
        mov     cx, 1
        mov     ah, 46h
        int     21h
        mov     cx, 2
        mov     ah, 46h
        int     21h
        mov     ah, 3Eh
        int     21h
no_capture:

        ; EXEC the program with our environment and the tail.
        mov     [param_tail + 2], cs
        mov     [param_fcb1 + 2], cs
        mov     [param_fcb2 + 2], cs
        mov     [saved_sp], sp
        mov     dx, [program_ptr]
        mov     bx, param_block
        mov     ax, 4B00h
        int     21h
        ; Some DOS versions keep no register but CS and IP over EXEC.
        mov     bx, cs
        mov     ds, bx
        mov     es, bx
        cli
        mov     ss, bx
        mov     sp, [saved_sp]
        sti
        jc      exec_failed
        mov     ah, 4Dh
        int     21h
        xor     ah, ah
        mov     byte [status], 'R'
        jmp     report
exec_failed:
        mov     byte [status], 'E'
        jmp     report
bad_folder:
        mov     byte [status], 'D'
        xor     ax, ax
        jmp     report
bad_request:
        mov     byte [status], 'I'
        xor     ax, ax

        ; D:\RC.TXT := status, blank, AX in decimal, CR LF.
report:
        mov     di, number_end
        mov     bx, 10
.digit:
        xor     dx, dx
        div     bx
        add     dl, '0'
        dec     di
        mov     [di], dl
        test    ax, ax
        jnz     .digit
        dec     di
        mov     byte [di], ' '
        dec     di
        mov     al, [status]
        mov     [di], al
        mov     [report_ptr], di
        mov     ah, 3Ch
        xor     cx, cx
        mov     dx, rc_name
        int     21h
        jc      finish
        mov     bx, ax
        mov     dx, [report_ptr]
        mov     cx, number_end + 2
        sub     cx, dx
        mov     ah, 40h
        int     21h
        mov     ah, 3Eh
        int     21h
finish:
        mov     ax, 4C00h
        int     21h

; SI: a string inside [SI, DI). On return SI is past its NUL; CF set when
; the data ends first.
skip_string:
        cmp     si, di
        jae     .short
        lodsb
        test    al, al
        jnz     skip_string
        clc
        ret
.short:
        stc
        ret

run_name        db 'D:\RUN.DAT', 0
out_name        db 'D:\OUT.TXT', 0
rc_name         db 'D:\RC.TXT', 0
status          db 'I'
number          times 8 db 0
number_end      db 13, 10
report_ptr      dw 0
program_ptr     dw 0
saved_sp        dw 0

param_block     dw 0                    ; our environment
param_tail      dw tail, 0
param_fcb1      dw fcb, 0
param_fcb2      dw fcb, 0

fcb             db 0, '           ', 0, 0, 0, 0
tail            times 128 db 0

request_size    equ 400
request         times request_size db 0

                times 256 db 0
stack_top:
program_end:
