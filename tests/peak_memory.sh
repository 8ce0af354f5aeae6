#!/usr/bin/env bash
# The peak memory (maximum resident set) of `gaugehost run` flying the demo
# flight on the K729 panel in a given number of frames: the flight's 48 s at
# the frame rate that gives them (beyond 11,521 frames, 240 a second for as
# long as it takes, the last values held). Every frame is written, as PNG and
# into the animation; the files go afterwards.
#
#   tests/peak_memory.sh [FRAMES...] [-- RUN-OPTION...]     default: 100 3001
#   tests/peak_memory.sh 100 3001 -- --scale 4
#
# GAUGEHOST=PATH measures another build's program (default build/native/bin/gaugehost,
# its modules beside it). Needs GNU time (/usr/bin/time, Debian package `time`).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
program=${GAUGEHOST:-$root/build/native/bin/gaugehost}
frames=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
    frames+=("$1")
    shift
done
[ $# -gt 0 ] && shift # the --
[ ${#frames[@]} -gt 0 ] || frames=(100 3001)

if [ ! -x /usr/bin/time ]; then
    echo "peak_memory: needs GNU time (/usr/bin/time, Debian package time)" >&2
    exit 2
fi
if [ ! -x "$program" ]; then
    echo "peak_memory: no $program (build natively first: ./k729 build, or set GAUGEHOST)" >&2
    exit 2
fi

scratch=$(mktemp -d /tmp/k729-peak-memory.XXXXXX)
trap 'rm -rf "$scratch"' EXIT

for n in "${frames[@]}"; do
    if ! [[ "$n" =~ ^[0-9]+$ ]] || [ "$n" -lt 2 ] || [ "$n" -gt 100000 ]; then
        echo "peak_memory: $n: expected a number of frames from 2 to 100000" >&2
        exit 2
    fi
    # Frames fall at 0, 1/fps, ... up to the duration: n of them in 48 s, or at 240 a second.
    if [ "$n" -le 11521 ]; then
        fps=$(awk -v n="$n" 'BEGIN { printf "%.12g", (n - 1) / 48 }')
        duration=48
    else
        fps=240
        duration=$(awk -v n="$n" 'BEGIN { printf "%.12g", (n - 1) / 240 }')
    fi
    sed -e "s/^fps,.*/fps,$fps/" -e "s/^duration,.*/duration,$duration/" \
        "$root/scenarios/k729-demo.csv" >"$scratch/flight.csv"
    status=0
    /usr/bin/time -f '%M %e' -o "$scratch/time" "$program" run "$root/panels/k729.panel" \
        "$scratch/flight.csv" --out "$scratch/out" "$@" >"$scratch/said" 2>&1 || status=$?
    if [ "$status" -ne 0 ]; then
        echo "peak_memory: gaugehost run exited $status for $n frames:" >&2
        tail -n 5 "$scratch/said" >&2
        exit 1
    fi
    read -r kb seconds <"$scratch/time"
    animation=$(stat -c %s "$scratch/out/panel.apng")
    awk -v n="$n" -v kb="$kb" -v s="$seconds" -v a="$animation" 'BEGIN {
        printf "%6d frames: peak %.1f MB (maximum resident set), %.1f s; panel.apng %.1f MB\n",
            n, kb / 1024, s, a / 1048576 }'
    rm -rf "$scratch/out"
done
