#!/usr/bin/env bash
# Runs one test of the Wine stage, where this machine can execute 32-bit x86
# programs (Wine's 32-bit programs need that of the kernel, and not every
# kernel has it: a machine's, CI's included, is not ours to choose).
#
#   wine_test.sh CHECK_PROGRAM COMMAND [ARG...]
#       runs COMMAND, or exits 77 (the tests' SKIP_RETURN_CODE) with one line
#       saying why where the kernel cannot execute 32-bit programs
#   wine_test.sh CHECK_PROGRAM --check
#       only the check: prints what it found; 0 can, 77 cannot
#
# CHECK_PROGRAM is a static 32-bit program that only exits (tests/wine/exit32.s).
# The environment variable K729_EXEC32_PROGRAM names another program in its
# place (taken as it is): one that the kernel refuses with ENOEXEC shows the
# skip path on a machine that can, e.g.
#   printf '\177ELF\0' >/tmp/no32 && chmod +x /tmp/no32
#
# Only "Exec format error" means "cannot"; any other failure of the check (no
# check program, not executable, a crash, another status) fails the test.
set -uo pipefail

if [ $# -lt 2 ]; then
    echo "usage: wine_test.sh CHECK_PROGRAM COMMAND [ARG...] | CHECK_PROGRAM --check" >&2
    exit 2
fi
program=${K729_EXEC32_PROGRAM:-$1}
shift

if [ ! -f "$program" ] || [ ! -x "$program" ]; then
    echo "wine_test.sh: $program: no such executable file (the 32-bit check program)" >&2
    exit 2
fi
# Ours must be what the kernel is asked about, a 32-bit x86 ELF program, so
# that its refusal can mean nothing else: ELF magic, 32-bit, little-endian,
# then at byte 16 ET_EXEC and EM_386.
if [ -z "${K729_EXEC32_PROGRAM:-}" ]; then
    header=$(od -An -tx1 -N20 "$program" | tr -d ' \n')
    if [[ "$header" != 7f454c460101*02000300 ]]; then
        echo "wine_test.sh: $program is no 32-bit x86 ELF program (header $header)" >&2
        exit 2
    fi
fi
# Bash runs it itself, so its own message names the error; in English, to be
# read here. (An exec through execvp would retry a refused file with /bin/sh.)
output=$(
    export LC_ALL=C
    "$program" </dev/null 2>&1
)
status=$?
if [ "$status" -eq 126 ] && [[ "$output" == *"Exec format error"* ]]; then
    echo "skipped: this machine cannot execute 32-bit programs ($program: Exec format error)"
    exit 77
fi
if [ "$status" -ne 0 ] || [ -n "$output" ]; then
    echo "wine_test.sh: the 32-bit check program $program failed (status $status)${output:+: $output}" >&2
    exit 2
fi

if [ "$1" = "--check" ]; then
    echo "this machine executes 32-bit programs"
    exit 0
fi
exec "$@"
