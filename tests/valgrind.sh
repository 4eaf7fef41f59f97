#!/usr/bin/env bash
# Runs every one of the nine programs under valgrind memcheck on every bundled network
# (inputs/*.gr), one iteration each, as a user runs them: from a scratch working folder
# beside a copy of inputs/, with the answers on standard input or the command line. Fails
# on any memcheck error or leak, on a non-zero exit status and on a missing report.
#
#   bash tests/valgrind.sh               # the default build's programs, in build/
#   bash tests/valgrind.sh build-debug   # another build folder
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
bin=$(cd "${1:-$root/build}" 2>/dev/null && pwd) || {
    echo "valgrind.sh: no build folder ${1:-$root/build}; build the default preset first" >&2
    exit 1
}
command -v valgrind >/dev/null || {
    echo "valgrind.sh: valgrind is not installed (tools/setup valgrind, or apt-get install valgrind)" >&2
    exit 1
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp -r "$root/inputs" "$scratch/inputs"
mkdir "$scratch/run"

# program, front end, working folder (run/ looks in ../inputs/, the root in ./inputs/)
programs=(
    "spheap prompted run"
    "bf arguments run"
    "spdial prompted run"
    "spdial_trace silent ."
    "pape prompted run"
    "pape_batch arguments ."
    "fwa arguments run"
    "fwa_batch arguments ."
    "fwg prompted run"
)

status=0
runs=0
for entry in "${programs[@]}"; do
    read -r program front_end folder <<<"$entry"
    [ -x "$bin/$program" ] || {
        echo "valgrind.sh: $bin/$program is missing" >&2
        exit 1
    }
    for network in "$root"/inputs/*.gr; do
        name=$(basename "$network")
        log="$scratch/memcheck.log"
        vg=(valgrind -q --error-exitcode=1 --leak-check=full --log-file="$log")
        if [ "$front_end" = arguments ]; then
            out=$(cd "$scratch/$folder" && "${vg[@]}" "$bin/$program" "$name" 1 </dev/null)
        else
            out=$(cd "$scratch/$folder" && printf '%s\n1\n' "$name" | "${vg[@]}" "$bin/$program")
        fi
        rc=$?
        runs=$((runs + 1))
        if [ "$rc" -ne 0 ] || [ -s "$log" ] || ! grep -q "^Sum of distances: " <<<"$out"; then
            echo "FAIL: $program $name (exit $rc)"
            cat "$log"
            status=1
        fi
    done
done
if [ "$status" -eq 0 ]; then
    echo "valgrind: $runs runs, no memcheck error or leak"
fi
exit "$status"
