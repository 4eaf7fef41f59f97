#!/usr/bin/env bash
# Floyd-Warshall against the node numbering: the real city's strongly connected pieces (three
# centres, numbered in breadth-first order by the cut) and the fitted road family (three
# seeds, numbered cell by cell), each also numbered the other family's way and in a seeded
# random order, and the city's pieces in the city's own order (cut --numbering original). Prints the share of rows Floyd-Warshall skips on each network and runs
# apsp-compare on all of them, so the seconds of the same network in three numberings sit in
# one interleaved run.
#
#   bench/fw_numbering.sh BUILD_DIR OUT_DIR [N]
#
# N is the piece size (default 800). Needs the city's data (tools/setup data) and python3.
set -euo pipefail

if [[ $# -lt 2 ]]; then
    sed -n '2,10p' "$0" >&2
    exit 1
fi
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
n=${3:-800}
data="$here/../data/gothenburg-2016.geojson"
[[ -f $data ]] || { echo "fw_numbering.sh: $data is missing (tools/setup data)" >&2; exit 1; }
gen="$build/apsp-gen"
renumber="$here/fw_numbering.py"

cd "$out"
"$gen" import "$data" --metric distance --coordinates city.co -o city.gr 2>/dev/null
for i in 1 2 3; do
    city="city-n$n-i$i"
    "$gen" cut --from city.gr --nodes "$n" --center-seed 1 --center-draw "$i" --mode strong \
        --from-coordinates city.co --coordinates "$city.co" -o "$city.gr" 2>/dev/null
    "$gen" cut --from city.gr --nodes "$n" --center-seed 1 --center-draw "$i" --mode strong \
        --numbering original -o "$city-original.gr" 2>/dev/null
    "$renumber" renumber "$city.gr" raster "$city.co" "$city-raster.gr"
    "$renumber" renumber "$city.gr" random 1 "$city-random.gr"
    road="road-city-n$n-i$i"
    "$gen" road --nodes "$n" --towns 0 --metric distance --seed "$i" --one-way 30 --scale 57 \
        --dead-ends 24 -o "$road.gr"
    "$gen" cut --from "$road.gr" --nodes "$n" --center-seed 1 -o "$road-breadth-first.gr" 2>/dev/null
    "$renumber" renumber "$road.gr" random 1 "$road-random.gr"
done
networks=(city-n"$n"-i?.gr city-n"$n"-i?-*.gr road-city-n"$n"-i?.gr road-city-n"$n"-i?-*.gr)
"$renumber" skipped "${networks[@]}" | tee skipped.txt
"$build/apsp-compare" -q -p fwa_batch,fwg,bf --min-time 0.2 --min-samples 7 --max-samples 15 \
    --cell-budget 3 --order-seed 1 --json times.json \
    "${networks[@]}" | tee times.txt
