#!/bin/bash
# plain_ratios.sh -- each tuned program beside its plain port: processor seconds per
# iteration of both, run after run in turn on the same network, and their ratio.
#
#   bench/plain_ratios.sh [options]
#
#   --build DIR      build folder with the programs, the plain-* programs and apsp-gen
#                    (default: build beside this script's folder)
#   --work DIR       scratch folder for the networks (default: a fresh mktemp -d folder)
#   --programs LIST  comma list out of spheap,bf,pape,spdial,spdial_trace,fwa,fwg
#                    (default: spheap,bf,pape,spdial,spdial_trace)
#   --nets LIST      comma list out of r2000,g45 and the small r500,g20 (default: r2000,g45)
#   --repeat N       rounds per program and network (default 3)
#   --min-time S     processor seconds one run of the plain port takes at least; the count
#                    is calibrated on one run of it (default 1.0)
#
# Networks (apsp-gen, weights 1..100):
#   r2000  random, n = 2000, m = 16000, a cycle through every node first, seed 2000
#   g45    grid 45 x 45, arcs both ways between neighbours, seed 45 (n = 2025)
#   r500   random, n = 500, m = 4000, a cycle through every node first, seed 500
#   g20    grid 20 x 20, seed 20 (r500 and g20 give quick readings of the LIFO search,
#          which takes tens of seconds per iteration on the large two)
#
# A round runs the tuned program, then its plain port, with the same count; its ratio is
# tuned seconds / plain seconds. The table shows the median of the rounds (min..max beside
# it) and the median seconds per iteration of each. Sums and counters of the two must be
# equal in every round, or the script stops with status 1.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build="$(dirname "$here")/build"
work=""
programs="spheap,bf,pape,spdial,spdial_trace"
nets="r2000,g45"
repeat=3
min_time=1.0

die() {
    echo "plain_ratios.sh: $*" >&2
    exit 2
}

while [ $# -gt 0 ]; do
    case $1 in
        --build) build=${2:?}; shift ;;
        --work) work=${2:?}; shift ;;
        --programs) programs=${2:?}; shift ;;
        --nets) nets=${2:?}; shift ;;
        --repeat) repeat=${2:?}; shift ;;
        --min-time) min_time=${2:?}; shift ;;
        -h|--help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
        *) die "unknown option '$1'" ;;
    esac
    shift
done
[[ $repeat =~ ^[1-9][0-9]*$ ]] || die "--repeat needs a positive whole number"
[[ $min_time =~ ^[0-9]*\.?[0-9]+$ ]] || die "--min-time needs a number of seconds"
[ -x "$build/apsp-gen" ] || die "no apsp-gen in '$build' (build first)"
[ -n "$work" ] || work=$(mktemp -d)
mkdir -p "$work/inputs" "$work/run"
build=$(cd "$build" && pwd)
work=$(cd "$work" && pwd)

make_net() {
    case $1 in
        r2000) "$build/apsp-gen" random -n 2000 -m 16000 --min-weight 1 --max-weight 100 \
                   --connected --seed 2000 -o "$work/inputs/r2000.gr" ;;
        g45) "$build/apsp-gen" grid --rows 45 --cols 45 --min-weight 1 --max-weight 100 \
                 --seed 45 -o "$work/inputs/g45.gr" ;;
        r500) "$build/apsp-gen" random -n 500 -m 4000 --min-weight 1 --max-weight 100 \
                  --connected --seed 500 -o "$work/inputs/r500.gr" ;;
        g20) "$build/apsp-gen" grid --rows 20 --cols 20 --min-weight 1 --max-weight 100 \
                 --seed 20 -o "$work/inputs/g20.gr" ;;
        *) die "unknown network '$1'" ;;
    esac
}

# run_tuned PROGRAM NET COUNT: the report of the suite program, through its own front end.
run_tuned() {
    local p=$1 name=$2.gr count=$3
    case $p in
        spheap|pape|spdial|fwg) (cd "$work/run" && printf '%s\n%s\n' "$name" "$count" | "$build/$p") ;;
        bf|fwa) (cd "$work/run" && "$build/$p" "$name" "$count") ;;
        spdial_trace) (cd "$work" && printf '%s %s\n' "$name" "$count" | "$build/$p") ;;
        *) die "unknown program '$p'" ;;
    esac
}

run_plain() {
    "$build/plain-$1" "$work/inputs/$2.gr" "$3"
}

field() {  # field LABEL: the value after "LABEL: " in the report on standard input
    sed -n "s/^$1: //p" | tail -n 1
}

seconds() {
    sed -n 's/^Running time[^:]*: //p' | tail -n 1
}

median() {  # the median and the min..max of the numbers on standard input
    sort -g | awk '{ v[NR] = $1 } END {
        m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
        printf "%.4g (%.4g..%.4g)", m, v[1], v[NR] }'
}

echo "plain_ratios.sh on $(uname -n), $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) processors, load $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-13s %-6s %6s  %-28s %-28s %s\n' program net count "tuned s/iter" "plain s/iter" "ratio tuned/plain"
IFS=, read -r -a net_list <<<"$nets"
IFS=, read -r -a program_list <<<"$programs"
for net in "${net_list[@]}"; do
    make_net "$net"
    for p in "${program_list[@]}"; do
        [ -x "$build/plain-$p" ] || die "no plain-$p in '$build'"
        once=$(run_plain "$p" "$net" 1 | seconds)
        count=$(awk -v t="$once" -v m="$min_time" 'BEGIN { c = t > 0 ? int(m / t + 0.999) : 100; print c < 1 ? 1 : c }')
        tuned_times=() plain_times=() ratios=()
        for ((r = 1; r <= repeat; ++r)); do
            tuned=$(run_tuned "$p" "$net" "$count")
            plain=$(run_plain "$p" "$net" "$count")
            for label in "Sum of distances" "Total number of nontrivial triple comparisons"; do
                a=$(field "$label" <<<"$tuned")
                b=$(field "$label" <<<"$plain")
                if [ -z "$a" ] || [ "$a" != "$b" ]; then
                    echo "plain_ratios.sh: $p and plain-$p differ on $net: $label '$a' and '$b'" >&2
                    exit 1
                fi
            done
            t=$(seconds <<<"$tuned")
            q=$(seconds <<<"$plain")
            tuned_times+=("$(awk -v t="$t" -v c="$count" 'BEGIN { print t / c }')")
            plain_times+=("$(awk -v t="$q" -v c="$count" 'BEGIN { print t / c }')")
            ratios+=("$(awk -v t="$t" -v q="$q" 'BEGIN { print (q > 0 ? t / q : 0) }')")
        done
        printf '%-13s %-6s %6s  %-28s %-28s %s\n' "$p" "$net" "$count" \
            "$(printf '%s\n' "${tuned_times[@]}" | median)" \
            "$(printf '%s\n' "${plain_times[@]}" | median)" \
            "$(printf '%s\n' "${ratios[@]}" | median)"
    done
done
