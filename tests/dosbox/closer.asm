; CLOSER n: a BBS node that closes the user file between its accesses: reads
; user n and closes the file, says READY.FLG; once GO.FLG comes, opens the
; file again, reads user n afresh, counts one up in byte 400 of the record
; (a byte Sifter does not interpret), writes it back and closes it, and
; says DONE.FLG.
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
        call read_user
        inc byte [buffer + 400]
        call write_user
        call close_user
        mov dx, done
        call signal
        jmp end_program

buffer:
