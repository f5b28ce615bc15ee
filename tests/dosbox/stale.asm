; STALE n: a BBS node that keeps a user's record in memory between its
; accesses, closing the file in between: reads user n and closes the file,
; says READY.FLG; once GO.FLG comes, opens the file again, writes the record
; it read back over user n, closes the file and says DONE.FLG.
%include "bbs_node.inc"

ready   db 'READY.FLG', 0
go      db 'GO.FLG', 0
done    db 'DONE.FLG', 0

main:   call parse_user
        call open_user
        call read_user
        call close_user
        mov dx, ready
        call signal
        mov dx, go
        call wait_for
        call open_user
        call write_user
        call close_user
        mov dx, done
        call signal
        jmp end_program

buffer:
