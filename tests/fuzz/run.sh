#!/usr/bin/env bash
# Builds the two fuzz targets (clang++-14, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for the given number of seconds (default 60),
# one process at a time. Exits non-zero when a target finds a crash, a leak, a timeout, an
# out-of-memory or a wrong answer; the input that shows it is kept under
# <build>/findings/<target>/.
#
#   bash tests/fuzz/run.sh            # about a minute per target
#   bash tests/fuzz/run.sh 1800       # the longer run: half an hour per target
#
# The build folder is build-fuzz/ in the project root (APSP_FUZZ_BUILD overrides it). New
# corpus entries go to <build>/corpus/<target>/; the seeds under tests/fuzz/corpus/ are only
# read.
set -uo pipefail

seconds=${1:-60}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${APSP_FUZZ_BUILD:-$root/build-fuzz}
cxx=${APSP_FUZZ_CXX:-clang++-14}

command -v "$cxx" >/dev/null || {
    echo "run.sh: $cxx is not installed (tools/setup fuzz, or apt-get install clang-14 libclang-rt-14-dev)" >&2
    exit 1
}
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" >/dev/null || exit 1
cmake --build "$build" -j2 || exit 1

# The targets' scratch files go to a folder of this run's own, removed however it ends.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/apsp-fuzz-XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
export TMPDIR="$scratch"

status=0
total=0
for target in reader run; do
    corpus="$build/corpus/$target"
    findings="$build/findings/$target"
    log="$build/fuzz_$target.log"
    mkdir -p "$corpus" "$findings"
    echo "fuzz_$target: ${seconds} s (log: $log)"
    "$build/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -malloc_limit_mb=2048 -max_len=4096 -print_final_stats=1 \
        -artifact_prefix="$findings/" "$corpus" "$here/corpus/$target" >"$log" 2>&1
    rc=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    total=$((total + ${runs:-0}))
    if [ "$rc" -ne 0 ]; then
        echo "fuzz_$target: FINDING (exit $rc); inputs in $findings/"
        grep -E "ERROR|SUMMARY|runtime error|Test unit written" "$log" | head -n 20
        status=1
    else
        echo "fuzz_$target: ${runs:-0} executions, no finding"
    fi
done
echo "fuzz: $total executions in total"
exit "$status"
