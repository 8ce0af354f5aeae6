#!/usr/bin/env bash
# seeds.sh SOURCE BUILD OUT: gathers each fuzz target's seeds into OUT/<target>
# from the repository's own files and the built modules, anew each time:
#   elf, pe           module files: this build's, the native and win32 builds'
#                     (where built), the test modules, the sound stand-in
#   bundle, bitmap,   the resource bundles, bitmaps and version resources in
#   version           those files (fuzz_seeds reads them out)
#   panel, scenario   panels/, scenarios/ and docs/pictures/
#   values            every value, point and hold of tests/probe_cases.txt
#   <gauge name>      the steps of each of the gauge's probe cases
set -euo pipefail
src=$1 build=$2 out=$3

rm -rf "$out"
mkdir -p "$out"

# seed TARGET: standard input as a seed of TARGET, named by its bytes (a
# seed two sources give is one file).
seed() {
    local bytes
    mkdir -p "$out/$1"
    bytes=$(mktemp "$out/.seed.XXXXXX")
    cat >"$bytes"
    mv "$bytes" "$out/$1/$(cksum <"$bytes" | cut -d' ' -f1)"
}

# copy TARGET FILE...: those of the files that exist.
copy() {
    local target=$1 file
    shift
    mkdir -p "$out/$target"
    for file in "$@"; do
        [ ! -f "$file" ] || seed "$target" <"$file"
    done
}

shopt -s nullglob
elf=("$build"/bin/*.gau "$build"/bin/sound/GaugeSound.so
    "$src"/build/native/bin/*.gau "$src"/build/native/bin/test-modules/*.gau
    "$src"/build/native/host/binary/tests/libk729_elf_fixture.so)
pe=("$src"/build/win32/bin/*.gau "$src"/build/win32/bin/test-modules/*.gau
    "$src"/build/win32/bin/sound/GaugeSound.dll)
copy elf "${elf[@]}"
copy pe "${pe[@]}"
[ "${#pe[@]}" -gt 0 ] || echo "seeds: no PE modules (build the win32 preset for them)"
"$build/bin/fuzz_seeds" "$out" "${elf[@]}" "${pe[@]}"

copy panel "$src"/panels/*.panel "$src"/docs/pictures/*.panel
copy scenario "$src"/scenarios/*.csv "$src"/docs/pictures/*.csv

# turned: a turn near each eighth of a circle, zoom 1, onto a clear and a
# drawn-on target, with and without a window; then pixels of every kind.
pixels=""
for i in $(seq 0 63); do
    pixels+=$(printf '\\x%02x\\x%02x\\x40\\x20' $(((i * 37) % 256)) $(((i * 11) % 256)))
done
for mode in 0 2 4 6; do
    for turn in 0 32 64 96 128 160 192 224; do
        head=$(printf '\\x%02x\\x20\\x18\\x30\\x28\\x37\\x%02x\\x80\\x00\\x04\\x00\\x04' "$mode" "$turn")
        printf '%b' "$head$pixels" | seed turned
    done
done

# The probe cases: "name | GAUGE | steps | expectations".
cases="$src/tests/probe_cases.txt"
grep -v '^#' "$cases" | cut -d'|' -f3 | tr ' ' '\n' | grep -v -e '^--' -e '^$' | sort -u |
    while IFS= read -r value; do printf '%s' "$value" | seed values; done
while IFS= read -r target; do
    set -- $target
    [ "$2" = module ] || continue
    mkdir -p "$out/$1"
    printf -- '--frame' >"$out/$1/frame"
    grep -v '^#' "$cases" | awk -F'|' -v gauge="$1" '
        { name = $1; g = $2; gsub(/ /, "", name); gsub(/ /, "", g) }
        g == gauge { steps = $3; sub(/^ +/, "", steps); sub(/ +$/, "", steps); print name "\t" steps }' |
        while IFS=$'\t' read -r name steps; do printf '%s' "$steps" >"$out/$1/$name"; done
done <"$build/fuzz-targets.txt"

for folder in "$out"/*/; do
    printf 'seeds: %-22s %s\n' "$(basename "$folder")" "$(find "$folder" -type f | wc -l)"
done
