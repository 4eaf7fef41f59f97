#!/bin/bash
# run_bench.sh -- the suite's benchmark: fixed generated networks, every program with a
# calibrated iteration count, optionally the peer programs in the same run, one table.
#
#   bench/run_bench.sh [options]
#
#   --build DIR      build folder with the nine programs, apsp-gen and apsp-compare, and
#                    bench/table_bench when built with -DAPSP_BUILD_BENCH=ON
#                    (default: build-bench beside this script's folder, else build)
#   --work DIR       scratch folder for networks, raw results and the peer build
#                    (default: a fresh mktemp -d folder, kept)
#   --peers DIR      also build (with the kit's build.sh, in a copy under the work folder) and
#                    run the peer programs of DIR, and print each program's ratio to the
#                    fastest peer of its kind
#   --nets LIST      comma list out of r1000,r2000,g45 (searches) and fw500,fw1000,fw2000
#                    (Floyd-Warshall); default: all six
#   --programs LIST  comma list of the nine programs (default: all nine)
#   --peer-list LIST comma list of LIB:ALGO peers (default: see DEFAULT_PEERS below)
#   --no-limit       skip the Floyd-Warshall speed-limit kernel (fw_limit) of the peer kit
#   --no-table       skip the table fill+sum bandwidth benchmark
#   --min-time S     calibrate each count so that one run takes at least S processor
#                    seconds (default 1.0)
#   --repeat N       timed runs per program and network, at least 3 (default 3)
#   --timeout S      wall-clock seconds allowed for one run (default 120); a program that
#                    exceeds it is shown as "timeout" and the benchmark goes on
#   --out FILE       also write the printed report to FILE
#
# Networks (apsp-gen, weights 1..100; a random network starts with a cycle through every
# node, so every node reaches every other, and has 8 distinct arcs per node):
#   r1000 / fw1000  random n = 1000, m = 8000, seed 1000 (the same file)
#   r2000 / fw2000  random n = 2000, m = 16000, seed 2000 (the same file)
#   g45             grid 45 x 45, arcs both ways between neighbours, seed 45 (n = 2025)
#   fw500           random n = 500, m = 4000, seed 500
# The six search programs run on r1000, r2000 and g45; fwa, fwa_batch and fwg on fw500,
# fw1000 and fw2000.
#
# Units:
#   s/iter       processor seconds per iteration: the median of the timed runs (min-max
#                beside it), each run's seconds divided by its calibrated iteration count
#   ns/arc scan  seconds per iteration / (n * m) * 1e9: the time per source and per arc, so
#                a search that scans every arc once from every source scores its cost per
#                arc scan (label-correcting searches scan arcs more than once, and that shows)
#   ns/triple    seconds per iteration / n^3 * 1e9 (Floyd-Warshall)
#   ratio        the program's median s/iter over the fastest median s/iter among the peers
#                of its kind on the same network, measured in this run: Dijkstra peers for
#                spheap, spdial and spdial_trace (and LEMON's bucket-heap Dijkstra alone for
#                the spdial pair), label-correcting peers for bf, pape and pape_batch,
#                Floyd-Warshall peers, Boost's alone and the blocked-SIMD speed-limit kernel
#                (ns/triple at the same n) for fwa, fwa_batch and fwg
#   bg load      how busy the other processors were while a group ran: (busy processor time
#                of the machine - wall time) / wall time, from /proc/stat. Near 0 means the
#                machine was quiet; near 1 means another job kept a second processor busy.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=""
work=""
peers_src=""
nets="r1000,r2000,g45,fw500,fw1000,fw2000"
programs="spheap,bf,spdial,spdial_trace,pape,pape_batch,fwa,fwa_batch,fwg"
DEFAULT_PEERS="bgl:dijkstra,lemon:dijkstra,lemon:dial,igraph:dijkstra,lemon:bellman_ford,igraph:bellman_ford,bgl:bellman_ford,bgl:floyd,igraph:floyd"
peer_list=$DEFAULT_PEERS
with_limit=1
with_table=1
min_time=1.0
repeat=3
timeout=120
out=""

die() {
    echo "run_bench.sh: $*" >&2
    exit 2
}

while [ $# -gt 0 ]; do
    case $1 in
        --build) build=${2:?}; shift ;;
        --work) work=${2:?}; shift ;;
        --peers) peers_src=${2:?}; shift ;;
        --nets) nets=${2:?}; shift ;;
        --programs) programs=${2:?}; shift ;;
        --peer-list) peer_list=${2:?}; shift ;;
        --no-limit) with_limit=0 ;;
        --no-table) with_table=0 ;;
        --min-time) min_time=${2:?}; shift ;;
        --repeat) repeat=${2:?}; shift ;;
        --timeout) timeout=${2:?}; shift ;;
        --out) out=${2:?}; shift ;;
        -h | --help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
        *) die "unknown option '$1' (see --help)" ;;
    esac
    shift
done

[[ $repeat =~ ^[0-9]+$ ]] && [ "$repeat" -ge 3 ] || die "--repeat needs a whole number of at least 3"
[[ $min_time =~ ^[0-9]*\.?[0-9]+$ ]] || die "--min-time needs a number of seconds"
[[ $timeout =~ ^[0-9]*\.?[0-9]+$ ]] || die "--timeout needs a number of seconds"

if [ -z "$build" ]; then
    if [ -x "$root/build-bench/apsp-compare" ]; then build=$root/build-bench; else build=$root/build; fi
fi
build=$(cd "$build" 2>/dev/null && pwd) || die "no build folder '$build'"
for tool in apsp-gen apsp-compare; do
    [ -x "$build/$tool" ] || die "$build/$tool is missing (configure with the tools on and build)"
done

search_programs=" spheap bf spdial spdial_trace pape pape_batch "
fw_programs=" fwa fwa_batch fwg "
search_nets=" r1000 r2000 g45 "
fw_nets=" fw500 fw1000 fw2000 "
IFS=, read -r -a net_list <<<"$nets"
IFS=, read -r -a program_list <<<"$programs"
IFS=, read -r -a peer_array <<<"$peer_list"
for net in "${net_list[@]}"; do
    case "$search_nets$fw_nets" in *" $net "*) ;; *) die "unknown network '$net'" ;; esac
done
for p in "${program_list[@]}"; do
    case "$search_programs$fw_programs" in *" $p "*) ;; *) die "unknown program '$p'" ;; esac
done

[ -n "$work" ] || work=$(mktemp -d /tmp/apsp-bench.XXXXXX)
mkdir -p "$work/nets" "$work/raw"
work=$(cd "$work" && pwd)

# ---- networks --------------------------------------------------------------------------

net_file() {  # name -> path, generating the file once
    local name=$1 file
    case $name in
        r1000 | fw1000) file=$work/nets/r1000.gr ;;
        r2000 | fw2000) file=$work/nets/r2000.gr ;;
        fw500) file=$work/nets/r500.gr ;;
        g45) file=$work/nets/g45.gr ;;
    esac
    if [ ! -s "$file" ]; then
        case $name in
            r1000 | fw1000) args=(random -n 1000 -m 8000 --connected --seed 1000) ;;
            r2000 | fw2000) args=(random -n 2000 -m 16000 --connected --seed 2000) ;;
            fw500) args=(random -n 500 -m 4000 --connected --seed 500) ;;
            g45) args=(grid --rows 45 --cols 45 --seed 45) ;;
        esac
        "$build/apsp-gen" "${args[@]}" --min-weight 1 --max-weight 100 -o "$file"
    fi
    echo "$file"
}

# ---- load ------------------------------------------------------------------------------

busy_ticks() { awk '$1 == "cpu" { print $2 + $3 + $4 + $7 + $8 + $9; exit }' /proc/stat; }
now() { date +%s.%N; }
load_start() { load_b0=$(busy_ticks); load_w0=$(now); }
load_end() {  # -> fraction of another processor kept busy since load_start
    local b1 w1
    b1=$(busy_ticks); w1=$(now)
    awk -v b="$((b1 - load_b0))" -v hz="$(getconf CLK_TCK)" -v w0="$load_w0" -v w1="$w1" \
        'BEGIN { w = w1 - w0; x = w > 0 ? (b / hz - w) / w : 0; if (x < 0) x = 0; printf "%.2f", x }'
}

# ---- results ---------------------------------------------------------------------------
# One line per (net, runner): kind net n m name iterations runs(comma) sum work bg status

results=$work/raw/results.tsv
: >"$results"

record() { printf '%s\t' "$@" | sed 's/\t$//' >>"$results"; echo >>"$results"; }

net_size() {  # file -> "n m"
    awk '$1 == "p" { print $3, $4; exit }' "$1"
}

run_programs() {  # net file program...
    local net=$1 file=$2; shift 2
    local csv=$work/raw/$net-programs.csv bg p
    local chosen=()
    for p in "$@"; do chosen+=(-p "$p"); done
    load_start
    "$build/apsp-compare" --bin-dir "$build" "${chosen[@]}" --min-time "$min_time" \
        --repeat "$repeat" --timeout "$timeout" --quiet --csv "$csv" "$file" >/dev/null || true
    bg=$(load_end)
    [ -s "$csv" ] || { echo "run_bench.sh: apsp-compare wrote no results for $net" >&2; return; }
    # CSV: network,path,n,m,program,outcome,repeat,iterations,sum,seconds,s_per_iter,work,agrees
    awk -F, -v net="$net" -v bg="$bg" '
        NR == 1 { next }
        {
            key = $5
            if (!(key in status)) { order[++count] = key; n[key] = $3; m[key] = $4 }
            status[key] = $6
            if ($6 == "ok") {
                iter[key] = $8; sum[key] = $9; work[key] = $12
                runs[key] = runs[key] (runs[key] == "" ? "" : ",") $10
            }
        }
        END {
            for (i = 1; i <= count; ++i) {
                k = order[i]
                printf "program\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n", net, n[k], m[k], k,
                    (k in iter) ? iter[k] : "-", runs[k] == "" ? "-" : runs[k],
                    (k in sum) ? sum[k] : "-", (k in work) ? work[k] : "-", bg, status[k]
            }
        }' "$csv" >>"$results"
}

peer_dir=""
build_peers() {
    peer_dir=$work/peers
    rm -rf "$peer_dir"
    cp -r "$peers_src" "$peer_dir"
    echo "building the peers in $peer_dir ..." >&2
    (cd "$peer_dir" && ./build.sh >"$work/raw/peer-build.log" 2>&1) ||
        die "the peer build failed (see $work/raw/peer-build.log)"
}

peer_once() {  # lib algo file iter -> "SUM SECONDS"
    local output
    case $1 in
        scipy | networkx)
            output=$(cd "$peer_dir" && timeout "$timeout" /usr/bin/python3 peer_apsp.py "$@") ;;
        *) output=$(timeout "$timeout" "$peer_dir/build/peer_apsp" "$@") ;;
    esac || return 1
    awk '/^Sum of distances: / { s = $4 } /^Running time: / { t = $3 }
         END { if (s == "" || t == "") exit 1; print s, t }' <<<"$output"
}

run_peer() {  # net file lib:algo
    local net=$1 file=$2 lib=${3%%:*} algo=${3#*:} size first sum t1 iter runs r again bg
    size=$(net_size "$file")
    load_start
    if ! first=$(peer_once "$lib" "$algo" "$file" 1); then
        record peer "$net" $size "$3" - - - - "$(load_end)" failed
        return
    fi
    read -r sum t1 <<<"$first"
    # As apsp-compare calibrates: one run of one iteration, then a count that reaches the
    # minimum time; a single iteration already that long counts as the first timed run.
    if awk -v t="$t1" -v g="$min_time" 'BEGIN { exit !(t >= g) }'; then
        iter=1; runs=$t1; r=1
    else
        iter=$(awk -v t="$t1" -v g="$min_time" 'BEGIN { if (t < 1e-3) t = 1e-3; i = 1.2 * g / t;
                   c = int(i); if (c < i) ++c; print c < 1 ? 1 : c }')
        runs=""; r=0
    fi
    while [ "$r" -lt "$repeat" ]; do
        if ! again=$(peer_once "$lib" "$algo" "$file" "$iter"); then
            record peer "$net" $size "$3" "$iter" "${runs:--}" "$sum" - "$(load_end)" timeout
            return
        fi
        set -- $again
        [ "$1" = "$sum" ] || echo "run_bench.sh: $net $lib:$algo: sum changed ($sum, then $1)" >&2
        runs=${runs:+$runs,}$2
        r=$((r + 1))
    done
    bg=$(load_end)
    record peer "$net" $size "$lib:$algo" "$iter" "$runs" "$sum" - "$bg" ok
}

run_limit() {  # net n: the blocked-SIMD kernels of the kit, ns per triple at this n
    local net=$1 n=$2 text bg
    load_start
    text=$(timeout "$((3 * ${timeout%.*}))" "$peer_dir/build/fw_limit" -r "$repeat" \
        -v blk_avx2,blk_avx512 "$n" 2>&1) || true
    bg=$(load_end)
    echo "$text" >"$work/raw/fw_limit-$n.txt"
    # columns: n variant B median_s ns/triple min_ns/triple decreases sum check
    awk -v net="$net" -v bg="$bg" '
        $2 ~ /^blk_/ && $NF == "ok" {
            printf "limit\t%s\t%s\t-\tfw_limit:%s(B=%s)\t1\t%s\t%s\t-\t%s\tok\n", net, $1, $2, $3,
                $5, $8, bg
        }' <<<"$text" >>"$results"
}

# ---- the runs --------------------------------------------------------------------------

machine() {
    local model cores
    model=$(lscpu | sed -n 's/^Model name: *//p' | head -1)
    cores=$(nproc)
    echo "- machine: $model, $cores processors ($(lscpu | sed -n 's/^L2 cache: *//p') L2," \
        "$(lscpu | sed -n 's/^L3 cache: *//p') L3)"
    echo "- instruction sets: $(grep -o -w 'avx2\|avx512f\|avx512bw\|avx512vl' /proc/cpuinfo |
        sort -u | tr '\n' ' ')"
    echo "- compiler: $(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")" \
        "($("$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")" --version |
            head -1)), build type $(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")"
    echo "- kernel: $(uname -r); load at start: $(cut -d' ' -f1-3 /proc/loadavg)"
}

report=$work/report.md
{
    echo "# apsp-suite benchmark, $(date -u '+%Y-%m-%d %H:%M UTC')"
    echo
    machine
    echo "- settings: --min-time $min_time --repeat $repeat --timeout $timeout" \
        "--nets $nets --programs $programs${peers_src:+ --peers}"
} >"$report.head"

if [ -n "$peers_src" ]; then
    [ -x "$peers_src/build.sh" ] || die "no build.sh in the peer folder '$peers_src'"
    build_peers
fi

is_search_peer() { case $1 in *:floyd) return 1 ;; *) return 0 ;; esac; }

for net in "${net_list[@]}"; do
    file=$(net_file "$net")
    chosen=()
    case "$search_nets" in
        *" $net "*) for p in "${program_list[@]}"; do
                        case "$search_programs" in *" $p "*) chosen+=("$p") ;; esac
                    done ;;
        *) for p in "${program_list[@]}"; do
               case "$fw_programs" in *" $p "*) chosen+=("$p") ;; esac
           done ;;
    esac
    if [ ${#chosen[@]} -gt 0 ]; then
        echo "[$(date -u +%H:%M:%S)] $net: ${chosen[*]}" >&2
        run_programs "$net" "$file" "${chosen[@]}"
    fi
    [ -n "$peer_dir" ] || continue
    for peer in "${peer_array[@]}"; do
        case "$search_nets" in
            *" $net "*) is_search_peer "$peer" || continue ;;
            *) is_search_peer "$peer" && continue ;;
        esac
        echo "[$(date -u +%H:%M:%S)] $net: $peer" >&2
        run_peer "$net" "$file" "$peer"
    done
    case "$fw_nets" in
        *" $net "*) if [ "$with_limit" = 1 ]; then
                        echo "[$(date -u +%H:%M:%S)] $net: fw_limit" >&2
                        run_limit "$net" "${net#fw}"
                    fi ;;
    esac
done

table_text=""
if [ "$with_table" = 1 ]; then
    if [ -x "$build/table_bench" ]; then
        echo "[$(date -u +%H:%M:%S)] table fill+sum" >&2
        load_start
        "$build/table_bench" --benchmark_repetitions="$repeat" \
            --benchmark_report_aggregates_only=true --benchmark_format=csv \
            >"$work/raw/table_bench.csv" 2>/dev/null || true
        table_bg=$(load_end)
        table_text=$(awk -F, -v bg="$table_bg" '
            /^name,/ { for (i = 1; i <= NF; ++i) col[$i] = i; next }
            /_median"?,/ {
                name = $1; gsub(/"/, "", name); sub(/_median$/, "", name)
                split(name, part, "/")
                printf "| %s | %s | %.1f | %.3f | %.1f | %s |\n", part[1], part[2],
                    $col["\"MB\""] + 0 ? $col["\"MB\""] : $col["MB"],
                    $col["real_time"], $col["\"GB/s\""] + 0 ? $col["\"GB/s\""] : $col["GB/s"], bg
            }' "$work/raw/table_bench.csv")
    else
        table_text="(table_bench not built: configure with -DAPSP_BUILD_BENCH=ON)"
    fi
fi

# ---- the report ------------------------------------------------------------------------

{
    cat "$report.head"
    echo "- load at end: $(cut -d' ' -f1-3 /proc/loadavg)"
    echo "- work folder: $work"
    echo
    awk -F'\t' '
        function median(list,    k, v, i, j, t) {
            k = split(list, v, ",")
            for (i = 2; i <= k; ++i) for (j = i; j > 1 && v[j] + 0 < v[j - 1] + 0; --j) {
                t = v[j]; v[j] = v[j - 1]; v[j - 1] = t
            }
            lo = v[1] + 0; hi = v[k] + 0
            return k % 2 ? v[(k + 1) / 2] + 0 : (v[k / 2] + v[k / 2 + 1]) / 2
        }
        function kind_of(name) {
            if (name ~ /^(spheap|spdial|spdial_trace)$/ || name ~ /:(dijkstra|dijkstra_color|dial|johnson)$/)
                return "dijkstra"
            if (name ~ /^(bf|pape|pape_batch)$/ || name ~ /:bellman_ford$/) return "lc"
            return "fw"
        }
        function fmt(x) { return x >= 100 ? sprintf("%.1f", x) : x >= 1 ? sprintf("%.3f", x) : sprintf("%.4g", x) }
        {
            kind = $1; net = $2; name = $5; key = net SUBSEP name
            if (!(net in seen_net)) { seen_net[net] = 1; nets[++net_count] = net }
            rows[net, ++row_count[net]] = name
            type[key] = kind; n[key] = $3; m[key] = $4; iter[key] = $6; sum[key] = $8
            work[key] = $9; bg[key] = $10; status[key] = $11
            if ($11 == "ok" && kind != "limit") {
                # runs hold run seconds; per-iteration = run / iter
                k = split($7, r, ","); per = ""
                for (i = 1; i <= k; ++i) per = per (i > 1 ? "," : "") r[i] / $6
                med[key] = median(per); low[key] = lo; high[key] = hi
            } else if ($11 == "ok") {
                med[key] = $7 * 1e-9 * $3 * $3 * $3; nstr[key] = $7 + 0
                low[key] = med[key]; high[key] = med[key]
            }
            if ($11 == "ok" && kind != "program") {
                c = net SUBSEP kind_of(name)
                if (!(c in best) || med[key] < best[c]) { best[c] = med[key]; best_name[c] = name }
                if (kind == "limit" && (!((net, "limit") in best) || med[key] < best[net, "limit"])) {
                    best[net, "limit"] = med[key]; best_name[net, "limit"] = name
                }
            }
        }
        END {
            print "| net | n | m | program | kind | iter | s/iter (median) | min-max | ns/arc scan | ns/triple | work/iter | sum | ratio | to | bg load |"
            print "|---|---:|---:|---|---|---:|---:|---|---:|---:|---:|---:|---:|---|---:|"
            for (t = 1; t <= net_count; ++t) {
                net = nets[t]
                for (i = 1; i <= row_count[net]; ++i) {
                    name = rows[net, i]; key = net SUBSEP name
                    kd = kind_of(name)
                    if (status[key] != "ok") {
                        printf "| %s | %s | %s | %s | %s | %s | %s | | | | | | | | %s |\n", net, n[key], m[key],
                            name, type[key], iter[key], status[key], bg[key]
                        continue
                    }
                    s = med[key]
                    scan = kd == "fw" ? "" : sprintf("%.2f", s / (n[key] * m[key]) * 1e9)
                    triple = kd == "fw" ? sprintf("%.4f", s / (n[key] * n[key] * n[key]) * 1e9) : ""
                    ratio = ""; to = ""
                    if (type[key] == "program" && (net, kd) in best) {
                        ratio = sprintf("%.2f", s / best[net, kd]); to = best_name[net, kd]
                    }
                    printf "| %s | %s | %s | %s | %s | %s | %s | %s-%s | %s | %s | %s | %s | %s | %s | %s |\n",
                        net, n[key], m[key], name, type[key], iter[key], fmt(s),
                        fmt(low[key]), fmt(high[key]), scan, triple, work[key], sum[key], ratio, to, bg[key]
                }
            }
            # The targets, each program against its named yardstick in this run.
            for (t = 1; t <= net_count; ++t) {
                net = nets[t]
                for (i = 1; i <= row_count[net]; ++i) {
                    name = rows[net, i]; key = net SUBSEP name
                    if (type[key] != "program" || status[key] != "ok") continue
                    kd = kind_of(name)
                    if (name == "spheap" && (net, kd) in best) {
                        check(net, name, best_name[net, kd], med[key] / best[net, kd], 0.7, 1)
                    }
                    if (name ~ /^spdial/ && (net SUBSEP "lemon:dial") in med) {
                        check(net, name, "lemon:dial", med[key] / med[net, "lemon:dial"], 0.8,
                              name == "spdial" && net ~ /^r/)
                    }
                    if (kd == "lc" && (net, kd) in best) {
                        check(net, name, best_name[net, kd], med[key] / best[net, kd], 0.7, 1)
                    }
                    if (kd == "fw" && (net SUBSEP "bgl:floyd") in med) {
                        check(net, name, "bgl:floyd", med[key] / med[net, "bgl:floyd"], 0.12, net == "fw2000")
                    }
                    if (kd == "fw" && (net, "limit") in best) {
                        check(net, name, best_name[net, "limit"], med[key] / best[net, "limit"], 1.5, net == "fw2000")
                    }
                }
            }
        }
        function check(net, name, yard, ratio, target, binding) {
            if (!checks++) {
                print ""
                print "| net | program | yardstick | ratio | target | met |"
                print "|---|---|---|---:|---:|---|"
            }
            printf "| %s | %s | %s | %.2f | %s%s | %s |\n", net, name, yard, ratio, target,
                binding ? "" : " (info)", ratio <= target ? "yes" : "no"
        }' "$results"
    if [ -n "$table_text" ]; then
        echo
        echo "Harness: make_inf_table + sum_finite + release per iteration (GB/s of table bytes" \
            "written and read), beside each half alone and a plain fill + sum of a buffer" \
            "allocated once. Median of $repeat repetitions."
        echo
        echo "| benchmark | n | table MB | ms | GB/s | bg load |"
        echo "|---|---:|---:|---:|---:|---:|"
        echo "$table_text"
    fi
} >"$report"
rm -f "$report.head"

cat "$report"
[ -z "$out" ] || cp "$report" "$out"
