#!/usr/bin/env bash
# How smoothly explain.html plays: opens a copy of the page in headless Chromium ROUNDS times
# (a window of 1600 x 1000 pixels) with a timing script beside the page's own (it carries the
# page's nonce; the page itself is left as it is) and prints per round, in milliseconds:
#   load     from the start of navigation until the page's script has built and drawn step 0
#   step     one step forward (the forward button) from step 0
#   median, p95, max   of the next 1000 single steps, one at a time
#   run      those 1000 steps together
#   jump     one jump of 1000 steps (the "go to" field)
# Each drawing is flushed (a pixel read back from every canvas) before its clock stops.
#
#   bench/explain_page_bench.sh PAGE [ROUNDS]
set -euo pipefail

if [[ $# -lt 1 ]]; then
    sed -n '2,12p' "$0" >&2
    exit 1
fi
page=$1
rounds=${2:-3}
chromium=$(command -v chromium || command -v chromium-browser || command -v google-chrome)
nonce=$(grep -o "script-src 'nonce-[0-9a-f]*'" "$page" | head -n 1 | sed "s/.*nonce-//; s/'//")
[[ -n $nonce ]] || { echo "explain_page_bench.sh: no nonce in '$page'" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
timing="<script nonce=\"$nonce\">
(function () {
  var flush = function () {
    document.querySelectorAll('canvas.map').forEach(function (c) { c.getContext('2d').getImageData(0, 0, 1, 1); });
  };
  flush();
  var load = performance.now();
  var forward = document.getElementById('forward');
  var t = performance.now(); forward.click(); flush();
  var one = performance.now() - t;
  var times = [], start = performance.now();
  for (var i = 0; i < 1000; i++) {
    var s = performance.now(); forward.click(); flush(); times.push(performance.now() - s);
  }
  var run = performance.now() - start;
  times.sort(function (a, b) { return a - b; });
  var jump = document.getElementById('jump');
  jump.value = String(Number(jump.value) + 1000);
  t = performance.now(); jump.dispatchEvent(new Event('change')); flush();
  var leap = performance.now() - t;
  var f = function (x) { return x.toFixed(1); };
  document.title = 'load ' + f(load) + ' step ' + f(one) + ' median ' + f(times[500]) + ' p95 ' +
      f(times[950]) + ' max ' + f(times[999]) + ' run ' + f(run) + ' jump ' + f(leap);
})();
</script>"
awk -v timing="$timing" '/<\/body>/ { print timing } { print }' "$page" > "$work/page.html"
for ((round = 1; round <= rounds; ++round)); do
    "$chromium" --headless --no-sandbox --disable-gpu --no-first-run --disable-extensions \
        --window-size=1600,1000 --dump-dom "file://$work/page.html" 2>/dev/null |
        grep -o '<title>[^<]*</title>' | sed 's/<[^>]*>//g'
done
