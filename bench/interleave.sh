#!/usr/bin/env bash
# Interleaved timing rounds: every round runs every program once on every network, in turn,
# so a load that comes and goes on a shared machine falls on all of them alike. Prints, per
# network and program, the median and the range of the seconds per iteration the program
# reports, and for each pair named in RATIOS the median and range of the per-round ratios.
#
#   bench/interleave.sh ROUNDS COUNT BUILD_DIR NETWORK... -- PROGRAM...
#   RATIOS="spheap:plain-spheap bf:plain-bf" bench/interleave.sh 5 2 build a.gr b.gr -- spheap bf plain-spheap plain-bf
#
# COUNT is the iteration count given to every program (spdial_trace always runs one). Each
# program is run through its own front end; plain-* and lib-* take FILE COUNT. A program
# named NAME-SUFFIX (a second build of NAME copied into BUILD_DIR, for an A/B run) is run
# through NAME's front end.
set -euo pipefail

if [[ $# -lt 5 ]]; then
    sed -n '2,11p' "$0" >&2
    exit 1
fi
rounds=$1
count=$2
build=$(cd "$3" && pwd)
shift 3
networks=()
while [[ $# -gt 0 && $1 != -- ]]; do
    networks+=("$(cd "$(dirname "$1")" && pwd)/$(basename "$1")")
    shift
done
[[ ${1:-} == -- ]] || { echo "interleave.sh: '--' and the programs expected" >&2; exit 1; }
shift
programs=("$@")

# The programs look in ../inputs/ or ./inputs/ from their working directory.
place=$(mktemp -d)
trap 'rm -rf "$place"' EXIT
mkdir -p "$place/inputs" "$place/work"
ln -s ../inputs "$place/work/inputs"
for net in "${networks[@]}"; do
    ln -s "$net" "$place/inputs/$(basename "$net")"
done

# Seconds per iteration of one run.
run_one() {
    local program=$1 name=$2 out iterations=$count
    case $program in
        spheap | spheap-* | pape | pape-* | spdial | spdial-* | fwg | fwg-*)
            out=$(printf '%s\n%s\n' "$name" "$count" | "$build/$program") ;;
        spdial_trace | spdial_trace-*) out=$(echo "$name" | "$build/$program"); iterations=1 ;;
        bf | bf-* | fwa | fwa-*) out=$("$build/$program" "$name" "$count") ;;
        pape_batch | fwa_batch) out=$("$build/$program" "$name" "$count") ;;
        *) out=$("$build/$program" "../inputs/$name" "$count") ;;
    esac
    local seconds
    seconds=$(printf '%s\n' "$out" | sed -n 's/^Running time[^:]*: //p')
    if [[ -z $seconds ]]; then
        echo "interleave.sh: $program on $name printed no running time" >&2
        exit 1
    fi
    awk -v s="$seconds" -v i="$iterations" 'BEGIN { printf "%.6f\n", s / i }'
}

results="$place/results"
: >"$results"
cd "$place/work"
for ((round = 1; round <= rounds; ++round)); do
    for net in "${networks[@]}"; do
        name=$(basename "$net")
        for program in "${programs[@]}"; do
            seconds=$(run_one "$program" "$name")
            echo "$round $name $program $seconds" >>"$results"
        done
    done
done

summary() {  # stdin: one value per line; prints "median (min-max)"
    sort -g | awk '{ v[NR] = $1 } END {
        m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
        printf "%.4g (%.4g-%.4g)", m, v[1], v[NR] }'
}

echo "$rounds interleaved rounds, $count iterations a run; seconds per iteration: median (min-max)"
for net in "${networks[@]}"; do
    name=$(basename "$net")
    for program in "${programs[@]}"; do
        printf '%-14s %-22s %s\n' "$name" "$program" \
            "$(awk -v n="$name" -v p="$program" '$2 == n && $3 == p { print $4 }' "$results" | summary)"
    done
    for pair in ${RATIOS:-}; do
        a=${pair%%:*}
        b=${pair#*:}
        printf '%-14s %-22s %s\n' "$name" "$a/$b" "$(awk -v n="$name" -v a="$a" -v b="$b" '
            $2 == n && $3 == a { x[$1] = $4 } $2 == n && $3 == b { y[$1] = $4 }
            END { for (r in x) if (r in y && y[r] > 0) print x[r] / y[r] }' "$results" | summary)"
    done
done
