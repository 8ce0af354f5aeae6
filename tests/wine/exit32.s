# The smallest static 32-bit x86 Linux program: it only exits with status 0.
# The Wine stage runs it first; a kernel without 32-bit execution refuses it
# with "Exec format error", whatever else is installed.
    .text
    .globl _start
_start:
    movl $1, %eax       # exit
    xorl %ebx, %ebx     # status 0
    int $0x80

    .section .note.GNU-stack, "", @progbits
