#!/usr/bin/env bash
# replay.sh PROGRAM REGRESSIONS SEEDS: runs a fuzz target once over each of
# its regression cases and seeds, without fuzzing: given files, libFuzzer
# runs them one by one and stops at the first that fails.
set -euo pipefail
program=$1 regressions=$2 seeds=$3

files=()
for folder in "$regressions" "$seeds"; do
    [ -d "$folder" ] || continue
    while IFS= read -r -d '' file; do files+=("$file"); done \
        < <(find "$folder" -type f ! -name '.*' -print0 | sort -z)
done
if [ "${#files[@]}" -eq 0 ]; then
    echo "replay: no regression cases in $regressions and no seeds in $seeds" >&2
    exit 1
fi

log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
"$program" "${files[@]}" >"$log" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
    # The file it failed on is the last one it names.
    tail -n 60 "$log"
    echo "replay: $(basename "$program") failed (exit $status)"
    exit "$status"
fi
echo "replay: $(basename "$program") ran ${#files[@]} files, none failed"
