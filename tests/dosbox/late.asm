; LATE n: a BBS node that comes up while Sifter runs: once GO.FLG comes,
; opens the user file, reads user n and says HOLDING.FLG; holds the file
; until QUIT.FLG comes, then closes it.
%include "bbs_node.inc"

go      db 'GO.FLG', 0
holding db 'HOLDING.FLG', 0
quit    db 'QUIT.FLG', 0

main:   call parse_user
        mov dx, go
        call wait_for
        call open_user
        call read_user
        mov dx, holding
        call signal
        mov dx, quit
        call wait_for
        call close_user
        jmp end_program

buffer:
