; HOLD n: a BBS node that keeps the user file open, as a BBS does while it
; runs: reads user n, says READY.FLG, holds the file until QUIT.FLG comes,
; then closes it.
%include "bbs_node.inc"

ready   db 'READY.FLG', 0
quit    db 'QUIT.FLG', 0

main:   call parse_user
        call open_user
        call read_user
        mov dx, ready
        call signal
        mov dx, quit
        call wait_for
        call close_user
        jmp end_program

buffer:
