#!/usr/bin/env bash
# Records what the bench host sees of every built module, so that a change
# meant to keep the modules' behaviour can be checked against a record made
# before it.
#
#   compare_modules.sh record DIR NATIVE_HOST NATIVE_BIN [WINDOWS_HOST WINDOWS_BIN]
#   compare_modules.sh compare BEFORE AFTER
#
# record: for every module under NATIVE_BIN (and WINDOWS_BIN), writes
#   native/<module>.inspect.json   the native host's `inspect --json`
#   native/<module>.<case>         the native host's `probe` output and exit status
#   pe/<module>.inspect.json       the native host's `inspect --json` of the PE module
#   pe/<module>.<case>             the Windows host's `probe` under Wine (WINEPREFIX set)
# The cases: a first frame, two frames, a kill between frames, each source
# token set to 1 then to nan, a click in the middle of each area, and every
# case of tests/probe_cases.txt that names the module.
# compare: lists every file that differs or exists on one side only.
set -uo pipefail

usage() {
    sed -n '6,7p' "$0" | sed 's/^# *//' >&2
    exit 2
}

cases_file=$(dirname "$(realpath "$0")")/probe_cases.txt
# Tokens a test module reads as a text address: a number there crashes the host.
unsafe_tokens=" 109 "

# One probe run: stdout, then the exit status on a line of its own.
probe() {
    local out=$1 host=$2 bin=$3 module=$4
    shift 4
    if [ "$host" = wine ]; then
        (cd "$bin" && timeout 60 wine "$windows_host" probe "./$module" "$@" </dev/null 2>/dev/null |
            tr -d '\r'
        exit "${PIPESTATUS[0]}") >"$out"
    else
        (cd "$bin" && timeout 60 "$native_host" probe "./$module" "$@" </dev/null 2>/dev/null) >"$out"
    fi
    echo "exit $?" >>"$out"
}

record_side() {
    local dir=$1 bin=$2 runner=$3
    mkdir -p "$dir"
    local file module name
    while IFS= read -r file; do
        module=$(basename "$file")
        name=${module%.gau}
        local rel=${file#"$bin"/}
        (cd "$bin" && "$native_host" inspect "./$rel" --json 2>/dev/null) >"$dir/$name.inspect.json"
        echo "exit $?" >>"$dir/$name.inspect.json"
        [ -n "$runner" ] || continue
        local json=$dir/$name.inspect.json
        local -a cases=("--frame" "--frame --frame" "--frame --kill --frame")
        local token box
        for token in $(head -n 1 "$json" | jq -r '[.elements[]? | (.source, .sourceX, .sourceY,
                .sourceRot, (.sources // [])[])] | map(select(. != null and . != 0)) | unique | .[]' \
                2>/dev/null); do
            [[ "$unsafe_tokens" == *" $token "* ]] && continue
            cases+=("--set $token=1 --frame" "--set $token=nan --frame")
        done
        for box in $(head -n 1 "$json" | jq -r '.mouseList[]? | select(.kind == "child") |
                "\(.box[0] + (.box[2] / 2 | floor)),\(.box[1] + (.box[3] / 2 | floor))"' 2>/dev/null); do
            cases+=("--click $box --frame")
        done
        local i=0 steps
        for steps in "${cases[@]}"; do
            read -r -a args <<<"$steps"
            probe "$dir/$name.case$i" "$runner" "$bin" "$rel" "${args[@]}"
            i=$((i + 1))
        done
        local line case_name case_module case_steps
        while IFS= read -r line; do
            [[ "$line" =~ ^[[:space:]]*(#|$) ]] && continue
            IFS='|' read -r case_name case_module case_steps _ <<<"$line"
            case_name=$(echo $case_name) case_module=$(echo $case_module)
            [ "$case_module" = "$name" ] || continue
            read -r -a args <<<"$case_steps"
            probe "$dir/$name.$case_name" "$runner" "$bin" "$rel" "${args[@]}"
        done <"$cases_file"
    done < <(find "$bin" -name '*.gau' | sort)
}

case "${1:-}" in
record)
    [ $# -eq 4 ] || [ $# -eq 6 ] || usage
    out=$2 native_host=$(realpath "$3") native_bin=$(realpath "$4")
    [ -e "$out" ] && { echo "compare_modules.sh: $out exists" >&2; exit 2; }
    record_side "$out/native" "$native_bin" native
    if [ $# -eq 6 ]; then
        windows_host=$(realpath "$5") windows_bin=$(realpath "$6")
        runner=""
        if [ -n "${WINEPREFIX:-}" ]; then runner=wine; else
            echo "compare_modules.sh: WINEPREFIX is not set: PE modules inspected, not probed" >&2
        fi
        record_side "$out/pe" "$windows_bin" "$runner"
    fi
    echo "recorded $(find "$out" -type f | wc -l) files in $out"
    ;;
compare)
    [ $# -eq 3 ] || usage
    if diff -r "$2" "$3"; then
        echo "same: $(find "$2" -type f | wc -l) files"
    else
        echo "compare_modules.sh: $2 and $3 differ" >&2
        exit 1
    fi
    ;;
*) usage ;;
esac
