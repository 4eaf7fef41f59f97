// The style, the body and the script of explain.html (page.h). The script reads the data
// block, builds one panel per program and plays the recorded steps; it writes every text with
// textContent. The address follows the page (`#step=N`, `&arc=A` within a step, `&pick=P`,
// `&tree`, `&present`, or `#work=W`) and a changed address moves it; after an address with a
// step the script leaves the state it shows as JSON in the hidden element #state, and
// window.explainState() returns it at any time, for the tests.
#pragma once

#include <string_view>

namespace apsp::compare::explain {

constexpr std::string_view page_style = R"css(
body{font-family:system-ui,sans-serif;font-size:18px;margin:0.5em 1em;color:#111;line-height:1.35}
h1{font-size:1.4em;margin:0.2em 0}h2{font-size:1.15em;margin:0.2em 0}
#warning{border-left:6px solid #b00000;background:#fff1ee;padding:0.3em 0.6em;font-weight:bold}
#warning:empty,#modeNote:empty{display:none}
#controls{display:flex;flex-wrap:wrap;gap:0.4em;align-items:center;margin:0.4em 0;
position:sticky;top:0;background:#fff;padding:0.3em 0;z-index:1}
button,select,input{font-size:1em;padding:0.15em 0.45em}
button[aria-pressed="true"]{background:#0b3d91;color:#fff}
#jump{width:5.5em}
#position{font-weight:bold;font-variant-numeric:tabular-nums}
#legend{display:flex;flex-wrap:wrap;gap:1.2em;margin:0.3em 0}
#legend canvas{vertical-align:middle;margin-right:0.3em}
#panels{display:flex;flex-wrap:wrap;gap:1em}
.panel{border:1px solid #999;padding:0.4em;flex:1 1 22em;min-width:18em}
.body{display:flex;flex-direction:column;gap:0.4em}
.panel canvas.map{width:100%;border:1px solid #ddd;cursor:crosshair;display:block}
.counters{font-variant-numeric:tabular-nums;margin:0.1em 0}
.caption{min-height:2.7em;margin:0.1em 0;font-variant-numeric:tabular-nums;font-weight:bold}
.code{font-family:monospace;font-size:0.92em;margin:0.2em 0;background:#f4f4f4;white-space:pre-wrap}
.code div{padding:0 0.3em;border-left:5px solid transparent}
.code div.at{background:#f0e442;border-left-color:#111;font-weight:bold}
.box{font-family:monospace;font-size:1.05em;word-break:break-word;margin:0.2em 0}
.differs{font-size:0.85em;color:#333;margin:0.2em 0}
table{border-collapse:collapse;font-variant-numeric:tabular-nums;margin-top:0.2em}
th,td{border:1px solid #999;padding:0.02em 0.4em;text-align:right}
tr.taken td{font-weight:bold;background:#eee}
td.changed{text-decoration:underline;font-weight:bold}
table.matrix th,table.matrix td{padding:0 0.25em;min-width:1.5em}
table.matrix .k{background:#cfe0f1}
table.matrix td.lowered{background:#f0e442;font-weight:bold;outline:2px solid #111;outline-offset:-2px}
#picked{min-height:1.5em;font-weight:bold;margin:0.2em 0}
.note{border-left:4px solid #555;padding-left:0.5em}
#state{display:none}
body.present{margin:0.2em 0.5em;font-size:clamp(14px,1.12vw,24px)}
body.present #about,body.present #legend,body.present #keys{display:none}
body.present h1{font-size:1.05em;margin:0}
body.present #controls{flex-wrap:nowrap;white-space:nowrap;gap:0.3em;margin:0.1em 0;padding:0.15em 0}
body.present #picked{min-height:0}
body.present .panel{flex:1 1 32em;padding:0.3em}
body.present .panel h2{font-size:1.05em;margin:0}
body.present .body{display:grid;grid-template-columns:minmax(0,1fr) fit-content(21em);
align-items:start;gap:0.6em}
@media (max-width:1100px){body.present #controls{flex-wrap:wrap}}
)css";

// The script looks up every id here, and a renamed one makes that lookup return null before its
// text is set. The option values step, arc and work are the script's mode names. The speed range
// runs from 0 to 40, and the script reads it as 10^(value/10) steps a second, rounded: 0 gives 1,
// the starting 10 gives 10 and 40 gives 10000. The + and - keys move it by 2. The titles name the
// keys that the script's keydown handler binds, and the script keeps aria-pressed on the tree and
// present buttons in line with its own flags. The script fills #panels with one panel per program.
constexpr std::string_view page_body = R"html(<h1 id="title"></h1>
<p id="about"></p>
<p id="warning"></p>
<div id="controls">
<button id="first" title="to step 0 (Home)">&#x25C0;&#x25C0; start</button>
<button id="back" title="one step back (Left arrow or PageUp)">&#x25C0; back</button>
<button id="play" title="play or pause (Space)">&#x25B6; play</button>
<button id="forward" title="one step forward (Right arrow or PageDown)">next &#x25B6;</button>
<button id="last" title="to the end (End)">end &#x25B6;&#x25B6;</button>
<label>speed <input id="speed" type="range" min="0" max="40" value="10" title="slower (-) or faster (+)"></label>
<span id="speedText"></span>
<label>go to <input id="jump" type="number" min="0" title="a step number (or work), then Enter"></label>
<label>step by <select id="mode" title="what one step is: a node taken out (N), an arc examined (A), or the same work counter in every panel (W)"><option value="step">node</option><option value="arc">arc</option><option value="work">work</option></select></label>
<button id="tree" aria-pressed="false" title="every predecessor arc: the shortest-path tree as it stands (T)">tree</button>
<button id="present" aria-pressed="false" title="presentation layout: each drawing beside its table, the whole window (P)">present</button>
<span id="position"></span>
</div>
<p id="modeNote" class="note"></p>
<div id="legend"></div>
<p id="picked"></p>
<div id="panels"></div>
<p id="notes" class="note"></p>
<p id="keys">Keys: Right arrow or PageDown one step forward, Left arrow or PageUp one back, where a step is what N, A and W choose: a node taken out with all its arcs (N), one arc examined (A) or the same work in every panel (W). Space play or pause, + and - the speed, Home the start, End the end, T the tree of predecessors, P the presentation layout. A click on a node shows its label and draws its path back to the source.</p>
<pre id="state"></pre>
)html";

// The script parses the element with id data, builds a Panel for each program, and on every render
// moves all panels to one shared value: a step, or a work count in work mode. A panel moves
// forward by replaying a kept step's relax rows or a frame's five-number node records. It moves
// backward by resetting to step 0 and replaying. Part of an arc step is applied through set, which
// logs the old values, so takeBack restores the whole step. positionFor finds the last position at
// or before a value by binary search: with stepAt 0,1,2,3,10,20 and value 15 it gives position 4,
// the frame at step 10.
constexpr std::string_view page_script = R"js(
'use strict';
(function () {
  var data = JSON.parse(document.getElementById('data').textContent);
  var INF = data.inf, n = data.n, source = data.source;
  var small = n <= data.smallNodes;
  var $ = function (id) { return document.getElementById(id); };
  var el = function (tag, text, cls) {
    var e = document.createElement(tag);
    if (text !== undefined) e.textContent = text;
    if (cls) e.className = cls;
    return e;
  };
  var lab = function (d) { return d >= INF ? '\u221e' : String(d); };

  // Colours that stay apart for colour-blind readers and in grey print: white, yellow, sky
  // blue and dark blue are four greys (255, about 225, 170 and 70), and the waiting node and
  // the node taken out twice have shapes of their own besides.
  var STYLE = [
    {name: 'not reached yet', fill: '#ffffff', shape: 'circle'},
    {name: 'waiting in the container', fill: '#f0e442', shape: 'diamond'},
    {name: 'taken out once', fill: '#56b4e9', shape: 'circle'},
    {name: 'taken out 2 or more times', fill: '#0b3d91', shape: 'square'}
  ];
  var PATH = '#d55e00', TREE = '#009e73';
  var OUT_OF = {heap: 'a heap', queue: 'a queue (first in, first out)',
                stack: 'a stack (last in, first out)', buckets: 'buckets, one per distance'};

  $('title').textContent = 'Step by step: ' + data.network + ', from node ' + source;
  $('about').textContent = 'n = ' + n + ', m = ' + data.m + '; nodes drawn ' + data.layout +
      (data.command ? '. Made by: ' + data.command : '') + '.';
  $('warning').textContent = data.warning ? 'Warning: ' + data.warning + '.' : '';

  // The places, scaled later to each canvas.
  var minX = Infinity, maxX = -Infinity, minY = Infinity, maxY = -Infinity;
  for (var v0 = 1; v0 <= n; v0++) {
    minX = Math.min(minX, data.x[v0]); maxX = Math.max(maxX, data.x[v0]);
    minY = Math.min(minY, data.y[v0]); maxY = Math.max(maxY, data.y[v0]);
  }
  // The arcs between two distinct nodes, each drawn once: a road both ways with one weight as
  // one line with a head at each end, two weights as two lines side by side.
  var drawn = [];
  (function () {
    var seen = {}, a, t, h, w;
    for (a = 0; a < data.arcs.length; a += 3) {
      t = data.arcs[a]; h = data.arcs[a + 1]; w = data.arcs[a + 2];
      if (t < 1 || h < 1 || t === h) continue;
      var key = t + ' ' + h;
      if (seen[key]) { seen[key].weights.push(w); continue; }
      seen[key] = {tail: t, head: h, weights: [w]};
    }
    Object.keys(seen).forEach(function (key) {
      var e = seen[key], back = seen[e.head + ' ' + e.tail];
      var text = e.weights.join('/');
      if (back) {
        var same = back.weights.join('/') === text;
        if (same && e.tail > e.head) return;
        drawn.push({tail: e.tail, head: e.head, text: text, both: same, side: same ? 0 : 1});
      } else {
        drawn.push({tail: e.tail, head: e.head, text: text, both: false, side: 0});
      }
    });
  })();
  var lengths = [];

  // ---- the captions and the lines of the pseudocode, as explain --trace writes them ----------
  function takeCaption(p, u, du, passed, again) {
    if (p.table) {
      return 'middle node k = ' + u + ': d(' + source + ',' + u + ') = ' + lab(du) +
          (passed ? ', so the row of ' + source + ' is passed over' : '');
    }
    if (p.program === 'spheap') return 'take out node ' + u + ', the least label in the heap: d(' + u + ') = ' + lab(du);
    if (p.program === 'bf') return 'take node ' + u + ' from the front of the queue: d(' + u + ') = ' + lab(du);
    if (p.program === 'pape') {
      return 'take node ' + u + ' from the top of the stack: d(' + u + ') = ' + lab(du) +
          (again ? '; it stands on the stack again further down' : '');
    }
    return 'take node ' + u + ' from the front of bucket ' + lab(du);
  }
  function arcCaption(p, u, row, stacked) {
    var v = row[0], before = row[3], offer = row[4], text, sum;
    if (p.table) {
      text = 'd(' + source + ',' + u + ') + d(' + u + ',' + v + ') = ' + lab(row[1]) + ' + ' + lab(row[2]);
      if (row[1] >= INF || row[2] >= INF) return text + ': no change';
      sum = row[1] + row[2];
      text += ' = ' + lab(sum);
      if (offer !== 0) return text + ' < ' + lab(before) + ': d(' + source + ',' + v + ') lowered to ' + lab(sum);
      return text + (sum > before ? ' > ' : sum === before ? ' = ' : ' \u2265 ') + lab(before) + ': no change';
    }
    sum = row[2] + row[1];
    text = 'd(' + u + ') + w(' + u + ',' + v + ') = ' + lab(row[2]) + ' + ' + row[1] + ' = ' + sum;
    if (offer === 1 || offer === 2) {
      text += ' < ' + lab(before) + ': label of ' + v + ' lowered to ' + sum + ', predecessor ' + u;
      if (p.program === 'spheap') return text + '; ' + v + ' goes into the heap';
      if (p.program === 'bf') return text + (offer === 2 ? '; ' + v + ' waits in the queue already' : '; ' + v + ' joins the back of the queue');
      if (p.program === 'pape') return text + '; ' + v + ' is pushed onto the stack' + (stacked ? ' (it stands there already)' : '');
      return text + '; ' + v + ' moves to the back of bucket ' + sum;
    }
    if (offer === 3) return text + ' = ' + lab(before) + ': no change; ' + v + ' moves to the back of bucket ' + sum + ', its predecessor stays';
    return text + (sum === before ? ' = ' : ' > ') + lab(before) + ': no change';
  }
  function startCaption(p) {
    return p.table ? 'the table from the arcs: d(' + source + ',j) = w(' + source + ',j) for each arc, d(' +
                     source + ',' + source + ') = 0, \u221e elsewhere'
                   : 'd(' + source + ') = 0, every other label \u221e; ' + source + ' waits in the ' + p.container;
  }
  // The work an arc step counts, as each program's counter counts it.
  function arcWork(p, row) {
    if (p.table) {
      if (p.program === 'fwa') return row[4] !== 0 ? 1 : 0;
      return row[1] !== INF && row[2] !== INF && (row[4] !== 0 || row[3] === INF) ? 1 : 0;
    }
    if (row[4] === 0) return 0;
    return p.program !== 'spdial' || row[3] !== INF ? 1 : 0;
  }

  function Panel(p) {
    this.p = p;
    this.kept = p.taken.length;
    this.positions = this.kept + 1 + p.frames.length;
    // The step and the work at each position: every kept step, then each frame.
    this.stepAt = new Float64Array(this.positions);
    this.workAt = new Float64Array(this.positions);
    for (var i = 1; i <= this.kept; i++) {
      this.stepAt[i] = i;
      this.workAt[i] = this.workAt[i - 1] + p.added[i - 1];
    }
    for (var f = 0; f < p.frames.length; f++) {
      this.stepAt[this.kept + 1 + f] = p.frames[f].step;
      this.workAt[this.kept + 1 + f] = p.frames[f].work;
    }
    // Steps 1..arcSteps have their arcs one at a time; subStart[k - 1]: the first sub-step of
    // step k among all sub-steps (the node taken out, then each arc), to find its container.
    this.arcSteps = p.arcFirst ? Math.max(0, p.arcFirst.length - 1) : 0;
    this.subStart = [0];
    for (var k = 1; k <= this.arcSteps; k++) {
      this.subStart.push(this.subStart[k - 1] + 1 + p.arcFirst[k] - p.arcFirst[k - 1]);
    }
    this.undo = [];
    this.reset();
    this.build();
  }
  Panel.prototype.reset = function () {
    var p = this.p;
    this.at = 0;
    this.label = Float64Array.from(p.start);
    this.pred = new Int32Array(n + 1).fill(-1);
    this.tree = p.table ? Int32Array.from(p.treeStart) : null;
    this.scans = new Float64Array(n + 1);
    this.entries = new Float64Array(n + 1);
    this.entries[source] = p.table ? 0 : 1;
    this.matrix = p.table && p.matrix && p.matrix.length ? Float64Array.from(p.matrix) : null;
    this.lowered = [];
    this.marked = -1;
    this.changed = [];
    this.partialStep = 0;
    this.sub = -1;
    this.undo = [];
  };
  // The arcs a kept step lowered in the whole table (Floyd-Warshall), applied to the matrix.
  Panel.prototype.applyCells = function (step) {
    var p = this.p;
    this.lowered = [];
    if (!this.matrix || !p.cellFirst || step >= p.cellFirst.length) return;
    for (var c = p.cellFirst[step - 1]; c < p.cellFirst[step]; c++) {
      var i = p.cells[3 * c], j = p.cells[3 * c + 1];
      this.matrix[(i - 1) * n + (j - 1)] = p.cells[3 * c + 2];
      this.lowered.push([i, j]);
    }
  };
  // Moves one position on: a kept step as the search took it, or a frame.
  Panel.prototype.forward = function () {
    var p = this.p, i = this.at;
    if (i + 1 >= this.positions) return;
    this.changed = [];
    if (i < this.kept) {
      var u = p.taken[i];
      this.marked = u;
      if (p.table) {
        if (!p.passed[i]) this.scans[u] += 1;
      } else {
        this.scans[u] += 1;
        this.entries[u] = p.stack ? this.entries[u] - 1 : 0;
      }
      for (var r = p.first[i]; r < p.first[i + 1]; r++) {
        var w = p.relax[3 * r], old = p.relax[3 * r + 1], now = p.relax[3 * r + 2];
        this.label[w] = now;
        if (now < old) this.pred[w] = u;
        if (p.table) this.tree[w] = p.treeRelax[r];
        else this.entries[w] = p.stack ? this.entries[w] + 1 : 1;
        this.changed.push(w);
      }
      if (p.table) this.applyCells(i + 1);
    } else {
      var frame = p.frames[i - this.kept], e = frame.nodes;
      this.marked = -1;
      this.lowered = [];
      for (var k = 0; k < e.length; k += 5) {
        this.label[e[k]] = e[k + 1]; this.pred[e[k]] = e[k + 2];
        this.scans[e[k]] = e[k + 3]; this.entries[e[k]] = e[k + 4];
      }
    }
    this.at = i + 1;
  };
  // Sets a value and remembers the one before, so that a part of a step can be taken back.
  Panel.prototype.set = function (array, index, value) {
    this.undo.push([array, index, array[index]]);
    array[index] = value;
  };
  Panel.prototype.takeBack = function () {
    for (var i = this.undo.length - 1; i >= 0; i--) this.undo[i][0][this.undo[i][1]] = this.undo[i][2];
    this.undo = [];
    this.sub = -1;
    this.partialStep = 0;
    this.changed = this.saved.changed;
    this.lowered = this.saved.lowered;
    this.marked = this.saved.marked;
  };
  Panel.prototype.goTo = function (position) {
    if (this.sub >= 0) this.takeBack();
    if (position < this.at) this.reset();
    while (this.at < position) this.forward();
  };
  // The arc steps of kept step k: the number of arcs, and the first arc's row index.
  Panel.prototype.arcsOf = function (k) {
    return k >= 1 && k <= this.arcSteps ? this.p.arcFirst[k] - this.p.arcFirst[k - 1] : -1;
  };
  // Step k taken as far as its sub-step a: the node taken out (0), then arcs 1..a.
  Panel.prototype.partial = function (k, a) {
    var p = this.p, u = p.taken[k - 1];
    this.goTo(k - 1);
    this.saved = {changed: this.changed, lowered: this.lowered, marked: this.marked};
    this.changed = [];
    this.lowered = [];
    this.marked = u;
    this.partialStep = k;
    this.sub = a;
    this.partialWork = this.workAt[k - 1];
    if (p.table) {
      if (!p.passed[k - 1]) this.set(this.scans, u, this.scans[u] + 1);
    } else {
      this.set(this.scans, u, this.scans[u] + 1);
      this.set(this.entries, u, p.stack ? this.entries[u] - 1 : 0);
    }
    this.again = !p.table && this.entries[u] > 0;
    this.rows = [];
    var lowerings = 0;
    for (var r = p.arcFirst[k - 1]; r < p.arcFirst[k - 1] + a; r++) {
      var row = p.arcs.slice(5 * r, 5 * r + 5), v = row[0], offer = row[4];
      row.stacked = p.stack && this.entries[v] > 0;
      this.rows.push(row);
      this.partialWork += arcWork(p, row);
      if (offer === 0) continue;
      if (offer !== 3) {
        this.set(this.label, v, row[1] + row[2]);
        this.set(this.pred, v, u);
        if (p.table) {
          this.set(this.tree, v, p.treeRelax[p.first[k - 1] + lowerings]);
          lowerings++;
          this.lowered.push([source, v]);
        }
      }
      if (!p.table) this.set(this.entries, v, p.stack ? this.entries[v] + 1 : 1);
      this.changed.push(v);
    }
  };
  // Goes to `value` (a step or a work count) and, in arc steps, to its sub-step `sub` (-1:
  // the whole step).
  Panel.prototype.place = function (value, sub, byWork) {
    if (!byWork && sub >= 0 && sub < this.arcsOf(value)) {
      if (this.sub !== sub || this.partialStep !== value) this.partial(value, sub);
      return;
    }
    this.goTo(this.positionFor(value, byWork));
  };
  // The last position at or before `value` (a step or a work count).
  Panel.prototype.positionFor = function (value, byWork) {
    var at = byWork ? this.workAt : this.stepAt, lo = 0, hi = this.positions - 1;
    while (lo < hi) {
      var mid = (lo + hi + 1) >> 1;
      if (at[mid] <= value) lo = mid; else hi = mid - 1;
    }
    return lo;
  };
  Panel.prototype.state = function (v) {
    if (this.entries[v] > 0) return 1;
    if (this.scans[v] >= 2) return 3;
    if (this.scans[v] === 1) return 2;
    return this.label[v] < INF && this.p.table ? 1 : 0;
  };
  Panel.prototype.finished = function () { return this.sub < 0 && this.at === this.positions - 1; };
  // The predecessor on the path found so far: the search's, or Floyd-Warshall's tree.
  Panel.prototype.predecessor = function (v) {
    return this.p.table ? this.tree[v] : this.pred[v];
  };
  // What the step shown says and the line of the pseudocode it executes (0: none).
  Panel.prototype.step = function () {
    var p = this.p, L = p.lines || {};
    if (this.sub >= 0) {
      var k = this.partialStep, u = p.taken[k - 1];
      if (this.sub === 0) {
        return {label: k + '.0', line: p.passed[k - 1] ? L.passed : L.take,
                caption: takeCaption(p, u, this.label[u], p.passed[k - 1], this.again)};
      }
      var row = this.rows[this.sub - 1], o = row[4];
      return {label: k + '.' + this.sub,
              line: o === 0 ? L.unchanged : o === 2 ? L.queued : o === 3 ? L.equal : L.lowered,
              caption: arcCaption(p, u, row, row.stacked)};
    }
    if (this.at === 0) return {label: '0', line: L.start || 0, caption: startCaption(p)};
    if (this.at <= this.kept) {
      var t = p.taken[this.at - 1], passed = p.passed[this.at - 1];
      return {label: String(this.at), line: passed ? L.passed : L.take,
              caption: takeCaption(p, t, this.label[t], passed, !p.table && this.entries[t] > 0)};
    }
    return {label: String(this.stepAt[this.at]), line: 0,
            caption: 'a frame: the state after step ' + this.stepAt[this.at] + ' (the steps between frames are not kept)'};
  };
  Panel.prototype.work = function () { return this.sub >= 0 ? this.partialWork : this.workAt[this.at]; };
  Panel.prototype.stepNumber = function () { return this.sub >= 0 ? this.partialStep : this.stepAt[this.at]; };

  Panel.prototype.build = function () {
    var p = this.p, box = el('div', undefined, 'panel');
    var kind = p.table ? 'Floyd\u2013Warshall, the source\u2019s row' : 'takes nodes out of ' + OUT_OF[p.container];
    box.appendChild(el('h2', p.program + ' \u2014 ' + kind));
    this.counters = box.appendChild(el('p', '', 'counters'));
    this.captionLine = box.appendChild(el('p', '', 'caption'));
    // The drawing with the pseudocode under it, and the facts: side by side in the
    // presentation layout, one under the other otherwise.
    var body = box.appendChild(el('div', undefined, 'body'));
    var left = body.appendChild(el('div'));
    this.canvas = left.appendChild(el('canvas', undefined, 'map'));
    var side = body.appendChild(el('div', undefined, 'side'));
    var self = this;
    this.canvas.addEventListener('click', function (event) { pick(self, event); });
    if (p.frames.length > 0) {
      side.appendChild(el('p', 'This search takes ' + p.steps + ' steps: the page keeps every step up to ' +
          this.kept + ', then ' + p.frames.length + ' frames, the last at step ' + p.steps +
          ' (stepping past step ' + this.kept + ' moves from frame to frame).', 'note'));
    }
    if (small && this.arcSteps < this.kept) {
      side.appendChild(el('p', 'Arc by arc up to step ' + this.arcSteps + '; after it a step is a whole node.', 'note'));
    }
    this.code = [];
    if (p.pseudocode) {
      var code = left.appendChild(el('div', undefined, 'code'));
      for (var c = 0; c < p.pseudocode.length; c++) {
        this.code.push(code.appendChild(el('div', (c + 1) + '  ' + p.pseudocode[c])));
      }
    }
    if (small) {
      this.box = side.appendChild(el('p', '', 'box'));
      var table = side.appendChild(el('table'));
      var head = table.appendChild(el('thead')).appendChild(el('tr'));
      ['node', 'label (pred.)', p.table ? 'middle node' : 'taken out'].forEach(function (t) {
        head.appendChild(el('th', t));
      });
      this.rowCells = [];
      var tbody = table.appendChild(el('tbody'));
      for (var v = 1; v <= n; v++) {
        var row = tbody.appendChild(el('tr'));
        row.appendChild(el('td', String(v)));
        this.rowCells.push([row, row.appendChild(el('td')), row.appendChild(el('td'))]);
      }
      if (this.matrix) {
        side.appendChild(el('p', 'The whole table d(i, j): row and column k shaded, the entries this step lowered in yellow, outlined.', 'differs'));
        var m = side.appendChild(el('table', undefined, 'matrix'));
        var mh = m.appendChild(el('thead')).appendChild(el('tr'));
        mh.appendChild(el('th', 'i\\j'));
        this.matrixHead = [];
        for (var j = 1; j <= n; j++) this.matrixHead.push(mh.appendChild(el('th', String(j))));
        this.matrixCells = [];
        this.matrixSide = [];
        var mb = m.appendChild(el('tbody'));
        for (var i = 1; i <= n; i++) {
          var mr = mb.appendChild(el('tr'));
          this.matrixSide.push(mr.appendChild(el('th', String(i))));
          for (var jj = 1; jj <= n; jj++) this.matrixCells.push(mr.appendChild(el('td')));
        }
      }
    }
    box.appendChild(el('p', p.differs, 'differs'));
    $('panels').appendChild(box);
  };
  Panel.prototype.cellText = function (v) {
    var pred = this.pred[v];
    return lab(this.label[v]) + (pred >= 0 ? ' (' + pred + ')' : '');
  };
  Panel.prototype.containerText = function () {
    var p = this.p, parts = [], e, from, to;
    if (p.table || !p.box) return '';
    if (this.sub >= 0) {
      var c = p.subSnapshot[this.subStart[this.partialStep - 1] + this.sub];
      from = p.snapshotFirst[c]; to = p.snapshotFirst[c + 1];
      for (e = from; e < to; e += 2) parts.push(p.snapshot[e] + ':' + lab(p.snapshot[e + 1]));
      return parts.join(' ');
    }
    if (this.at > this.kept) return '';
    for (e = p.boxFirst[this.at]; e < p.boxFirst[this.at + 1]; e += 2) {
      parts.push(p.box[e] + ':' + lab(p.box[e + 1]));
    }
    return parts.join(' ');
  };
  Panel.prototype.matrixText = function () {
    if (!this.matrix) return null;
    var out = [];
    for (var i = 1; i <= n; i++) {
      var row = [];
      for (var j = 1; j <= n; j++) row.push(lab(i === source ? this.label[j] : this.matrix[(i - 1) * n + (j - 1)]));
      out.push(row);
    }
    return out;
  };
  Panel.prototype.treeArcs = function () {
    var arcs = [];
    for (var v = 1; v <= n; v++) {
      var t = this.predecessor(v);
      if (t > 0 && v !== source) arcs.push([t, v]);
    }
    return arcs;
  };

  function shape(ctx, kind, x, y, r) {
    ctx.beginPath();
    if (kind === 'diamond') {
      ctx.moveTo(x, y - r * 1.3); ctx.lineTo(x + r * 1.3, y); ctx.lineTo(x, y + r * 1.3); ctx.lineTo(x - r * 1.3, y);
      ctx.closePath();
    } else if (kind === 'square') {
      ctx.rect(x - r, y - r, 2 * r, 2 * r);
    } else {
      ctx.arc(x, y, r, 0, 2 * Math.PI);
    }
  }
  // A line from node t towards node h, off to the right of its direction by `side`, ending
  // short of both nodes; with a head at h (and at t when `both`).
  function arrow(ctx, x1, y1, x2, y2, r, side, both, head) {
    var dx = x2 - x1, dy = y2 - y1, len = Math.sqrt(dx * dx + dy * dy);
    if (len < 2.2 * r) return null;
    var ux = dx / len, uy = dy / len, ox = -uy * side, oy = ux * side;
    var gap = r + 2;
    var sx = x1 + ux * gap + ox, sy = y1 + uy * gap + oy, ex = x2 - ux * gap + ox, ey = y2 - uy * gap + oy;
    ctx.beginPath(); ctx.moveTo(sx, sy); ctx.lineTo(ex, ey); ctx.stroke();
    var tip = function (x, y, ax, ay) {
      ctx.beginPath();
      ctx.moveTo(x, y);
      ctx.lineTo(x - ax * head + ay * head * 0.5, y - ay * head - ax * head * 0.5);
      ctx.lineTo(x - ax * head - ay * head * 0.5, y - ay * head + ax * head * 0.5);
      ctx.closePath(); ctx.fill();
    };
    if (head > 0) {
      tip(ex, ey, ux, uy);
      if (both) tip(sx, sy, -ux, -uy);
    }
    return {sx: sx, sy: sy, ex: ex, ey: ey, ux: ux, uy: uy};
  }

  var present = false, showTree = false;

  // Places the nodes on the canvas and chooses the sizes: for a small network the node's
  // radius follows the typical arc's length on the screen, the numbers and weights the radius,
  // so that all grow with the drawing and the window.
  Panel.prototype.fit = function () {
    var width = Math.max(200, this.canvas.clientWidth || 400);
    var spanX = Math.max(maxX - minX, 1e-9), spanY = Math.max(maxY - minY, 1e-9);
    var tall = width * 1.1;
    if (present) {
      var top = this.canvas.getBoundingClientRect().top + window.scrollY;
      tall = Math.max(180, Math.min(tall, window.innerHeight - top - 8));
    }
    var scaleFor = function (pad) {
      var s = Math.min((width - 2 * pad) / spanX, (tall - 2 * pad) / spanY);
      if (maxX === minX) s = (tall - 2 * pad) / spanY;
      if (maxY === minY) s = (width - 2 * pad) / spanX;
      return Math.max(s, 1e-12);
    };
    var r, scale;
    if (small) {
      // The typical arc and the closest two nodes, in units of the places.
      if (lengths.length === 0) {
        drawn.forEach(function (d) {
          var l = Math.hypot(data.x[d.head] - data.x[d.tail], data.y[d.head] - data.y[d.tail]);
          if (l > 1e-12) lengths.push(l);
        });
        lengths.sort(function (a, b) { return a - b; });
      }
      var closest = Infinity;
      for (var a = 1; a <= n; a++) {
        for (var b = a + 1; b <= n; b++) {
          var d = Math.hypot(data.x[a] - data.x[b], data.y[a] - data.y[b]);
          if (d > 1e-12) closest = Math.min(closest, d);
        }
      }
      var unit = lengths.length ? lengths[lengths.length >> 1] : Math.max(spanX, spanY) / Math.sqrt(n);
      unit = Math.min(unit, closest === Infinity ? unit : closest * 1.6);
      scale = scaleFor(30);
      r = Math.max(7, Math.min(46, 0.22 * unit * scale));
      scale = scaleFor(r * 1.6 + 6);
      r = Math.max(7, Math.min(46, 0.22 * unit * scale));
    } else {
      r = (n <= 800 ? 5 : n <= 3000 ? 3 : 2) * Math.max(0.8, Math.min(2, width / 700));
      scale = scaleFor(r * 2 + 4);
    }
    var pad = small ? r * 1.6 + 6 : r * 2 + 4;
    this.r = r;
    var height = Math.ceil(spanY * scale + 2 * pad);
    if (maxY === minY) height = Math.ceil(2 * pad + 2 * r);
    var ratio = window.devicePixelRatio || 1;
    this.canvas.width = Math.round(width * ratio);
    this.canvas.height = Math.round(height * ratio);
    this.canvas.style.height = height + 'px';
    this.ratio = ratio;
    this.px = new Float64Array(n + 1); this.py = new Float64Array(n + 1);
    for (var v = 1; v <= n; v++) {
      this.px[v] = pad + (data.x[v] - minX) * scale + (width - 2 * pad - spanX * scale) / 2;
      this.py[v] = pad + (data.y[v] - minY) * scale + (maxY === minY ? r : 0);
    }
    // The arcs once, as the background; their weights are drawn over every mark instead.
    var back = document.createElement('canvas');
    back.width = this.canvas.width; back.height = this.canvas.height;
    var ctx = back.getContext('2d');
    ctx.scale(ratio, ratio);
    ctx.strokeStyle = '#9a9a9a'; ctx.fillStyle = '#9a9a9a';
    this.weightAt = [];
    if (small) {
      ctx.lineWidth = Math.max(1.2, r * 0.1);
      for (var e = 0; e < drawn.length; e++) {
        var arc = drawn[e], t = arc.tail, h = arc.head;
        var line = arrow(ctx, this.px[t], this.py[t], this.px[h], this.py[h], r, arc.side * r * 0.32,
                         arc.both, Math.max(6, r * 0.55));
        if (!line) continue;
        // A weight in the middle of its line, or a third of the way from its tail (and on its
        // own side) when the two arcs of a road have their own weights.
        var f = arc.side ? 0.36 : 0.5;
        this.weightAt.push({text: arc.text,
                            x: line.sx + (line.ex - line.sx) * f - line.uy * arc.side * r * 0.55,
                            y: line.sy + (line.ey - line.sy) * f + line.ux * arc.side * r * 0.55});
      }
    } else {
      ctx.lineWidth = 0.7;
      ctx.beginPath();
      for (var q = 0; q < data.arcs.length; q += 3) {
        var tt = data.arcs[q], hh = data.arcs[q + 1];
        if (tt < 1 || hh < 1) continue;
        ctx.moveTo(this.px[tt], this.py[tt]); ctx.lineTo(this.px[hh], this.py[hh]);
      }
      ctx.stroke();
    }
    this.background = back;
    // The nodes in their states on a layer of their own, redrawn where a state changed.
    this.layer = document.createElement('canvas');
    this.layer.width = this.canvas.width; this.layer.height = this.canvas.height;
    this.shown = null;
    // Nodes by square cells of the size of a drawn node, to find those a redrawn one touches.
    this.reach = r * 1.3 + 4;  // a diamond with its mitred outline and its soft edge
    this.cell = 2 * this.reach;
    this.cells = {};
    for (var c = 1; c <= n; c++) {
      var key = Math.floor(this.px[c] / this.cell) + ' ' + Math.floor(this.py[c] / this.cell);
      (this.cells[key] = this.cells[key] || []).push(c);
    }
  };

  // Draws nodes (in the order given) in their present states.
  Panel.prototype.drawNodes = function (ctx, nodes) {
    var r = this.r;
    ctx.lineWidth = r >= 5 ? Math.max(1.5, r * 0.1) : 0.6; ctx.strokeStyle = '#333';
    for (var i = 0; i < nodes.length; i++) {
      var x = nodes[i], s = this.state(x);
      ctx.fillStyle = STYLE[s].fill;
      if (r < 3) {
        ctx.fillRect(this.px[x] - r, this.py[x] - r, 2 * r, 2 * r);
        if (s === 0) ctx.strokeRect(this.px[x] - r, this.py[x] - r, 2 * r, 2 * r);
      } else {
        shape(ctx, STYLE[s].shape, this.px[x], this.py[x], r);
        ctx.fill(); ctx.stroke();
      }
    }
  };
  // Nodes in drawing order: by state (the later states on top), then by number.
  Panel.prototype.inOrder = function (nodes) {
    var self = this;
    return nodes.sort(function (a, b) { return self.state(a) - self.state(b) || a - b; });
  };
  // Brings the layer up to the present states: the whole layer when many nodes changed (or
  // none is drawn yet), else only the squares of the changed nodes, each redrawn from the
  // arcs up with every node that reaches into it.
  Panel.prototype.updateLayer = function () {
    var ctx = this.layer.getContext('2d'), ratio = this.ratio, v;
    var changed = [];
    if (this.shown !== null) {
      for (v = 1; v <= n && changed.length * 8 <= n; v++) {
        if (this.state(v) !== this.shown[v]) changed.push(v);
      }
    }
    if (this.shown === null || changed.length * 8 > n) {
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      ctx.clearRect(0, 0, this.layer.width, this.layer.height);
      ctx.drawImage(this.background, 0, 0);
      ctx.scale(ratio, ratio);
      var all = [];
      for (v = 1; v <= n; v++) all.push(v);
      this.drawNodes(ctx, this.inOrder(all));
      this.shown = new Int8Array(n + 1);
      for (v = 1; v <= n; v++) this.shown[v] = this.state(v);
      return;
    }
    // Each square in whole device pixels, so that no seam of half-covered pixels shows.
    for (var i = 0; i < changed.length; i++) {
      var u = changed[i], h = this.reach, nodes = [];
      var x0 = Math.floor((this.px[u] - h) * ratio), y0 = Math.floor((this.py[u] - h) * ratio);
      var x1 = Math.ceil((this.px[u] + h) * ratio), y1 = Math.ceil((this.py[u] + h) * ratio);
      var cx = Math.floor(this.px[u] / this.cell), cy = Math.floor(this.py[u] / this.cell);
      for (var dx = -1; dx <= 1; dx++) {
        for (var dy = -1; dy <= 1; dy++) nodes = nodes.concat(this.cells[(cx + dx) + ' ' + (cy + dy)] || []);
      }
      this.shown[u] = this.state(u);
      ctx.save();
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      ctx.beginPath(); ctx.rect(x0, y0, x1 - x0, y1 - y0); ctx.clip();
      ctx.clearRect(x0, y0, x1 - x0, y1 - y0);
      ctx.drawImage(this.background, x0, y0, x1 - x0, y1 - y0, x0, y0, x1 - x0, y1 - y0);
      ctx.scale(ratio, ratio);
      this.drawNodes(ctx, this.inOrder(nodes));
      ctx.restore();
    }
  };

  // The layer of nodes, then the marks of this step over it (the tree, the lines of the labels
  // changed, the picked node's path) with the nodes at their ends drawn again on top, the
  // rings, and last of all the weights and the numbers, which no line covers.
  Panel.prototype.draw = function (picked) {
    var ctx = this.canvas.getContext('2d'), r = this.r, self = this;
    this.updateLayer();
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.clearRect(0, 0, this.canvas.width, this.canvas.height);
    ctx.drawImage(this.layer, 0, 0);
    ctx.scale(this.ratio, this.ratio);
    var u = this.marked, ends = [];
    var head = small ? Math.max(7, r * 0.6) : 0;
    var mark = function (colour, width, pairs, dash) {
      if (pairs.length === 0) return;
      ctx.strokeStyle = colour; ctx.fillStyle = colour; ctx.lineWidth = width;
      ctx.setLineDash(dash || []);
      pairs.forEach(function (pair) {
        var line = arrow(ctx, self.px[pair[0]], self.py[pair[0]], self.px[pair[1]], self.py[pair[1]],
                         small ? r : 0, 0, false, dash ? 0 : head);
        if (!line) {
          ctx.beginPath(); ctx.moveTo(self.px[pair[0]], self.py[pair[0]]);
          ctx.lineTo(self.px[pair[1]], self.py[pair[1]]); ctx.stroke();
        }
        ends.push(pair[0], pair[1]);
      });
      ctx.setLineDash([]);
    };
    if (showTree) mark(TREE, Math.max(3, r * 0.32), this.treeArcs());
    if (u > 0 && !this.p.table && this.changed.length > 0) {
      mark('#000', Math.max(2, r * 0.22), this.changed.map(function (v) { return [u, v]; }));
    }
    if (picked > 0) {
      var path = [], v = picked, guard = 0;
      while (v > 0 && this.predecessor(v) > 0 && v !== source && guard++ <= n) {
        path.push([this.predecessor(v), v]);
        v = this.predecessor(v);
      }
      mark(PATH, Math.max(3, r * 0.3), path, [12, 6]);
    }
    if (ends.length > 0) {
      var once = {};
      this.drawNodes(ctx, this.inOrder(ends.filter(function (e) { return once[e] ? false : (once[e] = true); })));
    }
    // Rings: the node taken out (a search), or the entries lowered (Floyd-Warshall), whose
    // middle node k is a dashed square instead, so that it is not taken for one of them.
    ctx.strokeStyle = '#000';
    if (this.p.table) {
      for (var g = 0; g < this.changed.length; g++) {
        ctx.lineWidth = Math.max(2, r * 0.16);
        ctx.beginPath(); ctx.arc(this.px[this.changed[g]], this.py[this.changed[g]], r + 4, 0, 2 * Math.PI); ctx.stroke();
      }
      if (u > 0) {
        var half = r * 1.45 + 4;
        ctx.lineWidth = Math.max(2.5, r * 0.2); ctx.setLineDash([6, 4]);
        ctx.strokeRect(this.px[u] - half, this.py[u] - half, 2 * half, 2 * half);
        ctx.setLineDash([]);
        if (small) {
          ctx.font = 'bold ' + Math.round(Math.max(11, r * 0.8)) + 'px sans-serif';
          ctx.textAlign = 'left'; ctx.textBaseline = 'bottom'; ctx.fillStyle = '#000';
          ctx.fillText('k', this.px[u] + half + 2, this.py[u] - half + 2);
        }
      }
    } else if (u > 0) {
      ctx.lineWidth = Math.max(3, r * 0.2);
      ctx.beginPath(); ctx.arc(this.px[u], this.py[u], r + 5, 0, 2 * Math.PI); ctx.stroke();
    }
    if (small) {
      var size = Math.round(Math.max(11, r * 0.82));
      ctx.font = size + 'px sans-serif'; ctx.textAlign = 'center'; ctx.textBaseline = 'middle';
      this.weightAt.forEach(function (w) {
        var width = ctx.measureText(w.text).width + 6;
        ctx.fillStyle = '#fff'; ctx.fillRect(w.x - width / 2, w.y - size * 0.62, width, size * 1.24);
        ctx.fillStyle = '#222'; ctx.fillText(w.text, w.x, w.y);
      });
      ctx.font = 'bold ' + Math.round(Math.max(11, r * 0.95)) + 'px sans-serif';
      for (var y = 1; y <= n; y++) {
        ctx.fillStyle = this.state(y) === 3 ? '#fff' : '#000';
        ctx.fillText(String(y), this.px[y], this.py[y] + 1);
      }
    }
  };

  Panel.prototype.show = function (picked) {
    var p = this.p, step = this.stepNumber(), now = this.step();
    var what = '';
    if (this.sub >= 0) {
      what = '; ' + (p.table ? 'middle node ' : 'took out node ') + this.marked + ', arc ' + this.sub + ' of ' + this.arcsOf(this.partialStep);
    } else if (this.at > 0 && this.at <= this.kept) {
      var u = p.taken[this.at - 1];
      what = p.table ? (p.passed[this.at - 1] ? '; middle node ' + u + ' passed over (no path to it yet)' :
                        '; middle node ' + u + ', entries lowered: ' + this.changed.length)
                     : '; took out node ' + u + ', labels changed: ' + this.changed.length;
    } else if (this.at > this.kept) {
      what = '; frame (a jump of several steps)';
    }
    this.counters.textContent = 'step ' + step + ' of ' + p.steps + ', work ' + this.work() +
        ' of ' + p.work + what + (this.finished() ? ' \u2014 finished' : '');
    this.captionLine.textContent = now.caption;
    for (var c = 0; c < this.code.length; c++) this.code[c].className = c + 1 === now.line ? 'at' : '';
    if (small) {
      var text = this.containerText();
      this.box.textContent = p.table ? '' : (p.order + ': ' + (text || (this.at > this.kept && this.sub < 0 ? '(not kept)' : 'empty')));
      for (var v = 1; v <= n; v++) {
        var cells = this.rowCells[v - 1];
        cells[1].textContent = this.cellText(v);
        cells[2].textContent = String(this.scans[v]);
        cells[0].className = v === this.marked ? 'taken' : '';
        cells[1].className = this.changed.indexOf(v) >= 0 ? 'changed' : '';
      }
      if (this.matrix) {
        var k = this.marked, shown = this.matrixText(), low = {};
        this.lowered.forEach(function (c2) { low[c2[0] + ' ' + c2[1]] = true; });
        if (this.sub < 0) this.changed.forEach(function (j) { low[source + ' ' + j] = true; });
        for (var i = 1; i <= n; i++) {
          this.matrixSide[i - 1].className = i === k ? 'k' : '';
          this.matrixHead[i - 1].className = i === k ? 'k' : '';
          for (var j = 1; j <= n; j++) {
            var cell = this.matrixCells[(i - 1) * n + (j - 1)];
            cell.textContent = shown[i - 1][j - 1];
            cell.className = low[i + ' ' + j] ? 'lowered' : (i === k || j === k ? 'k' : '');
          }
        }
      }
    }
    this.draw(picked);
  };

  var panels = data.programs.map(function (p) { return new Panel(p); });
  var mode = 'step', value = 0, sub = -1, picked = -1, playing = null;
  var byWork = function () { return mode === 'work'; };

  function limit() {
    return Math.max.apply(null, panels.map(function (q) { return byWork() ? q.workAt[q.positions - 1] : q.stepAt[q.positions - 1]; }));
  }
  // The most arcs any panel examines at step k; -1 when no panel has step k arc by arc.
  function arcsAt(k) {
    return Math.max.apply(null, panels.map(function (q) { return q.arcsOf(k); }));
  }
  function render() {
    panels.forEach(function (q) { q.place(value, sub, byWork()); q.show(picked); });
    $('position').textContent = (byWork() ? 'work ' : 'step ') + value + (sub >= 0 ? '.' + sub : '') + ' of ' + limit();
    $('jump').value = value;
    showPicked();
    writeAddress();
  }
  function next() {
    // The nearest position any panel reaches beyond the present one.
    var best = Infinity;
    panels.forEach(function (q) {
      var i = q.positionFor(value, byWork()) + 1;
      if (i < q.positions) best = Math.min(best, byWork() ? q.workAt[i] : q.stepAt[i]);
    });
    return best;
  }
  function previous() {
    var best = 0;
    panels.forEach(function (q) {
      var i = q.positionFor(value, byWork());
      while (i > 0 && (byWork() ? q.workAt[i] : q.stepAt[i]) >= value) i--;
      best = Math.max(best, byWork() ? q.workAt[i] : q.stepAt[i]);
    });
    return best;
  }
  function go(target) { value = Math.max(0, Math.min(limit(), target)); sub = -1; render(); }
  // One step on: in arc steps the next arc of the present step, or the next step's node.
  function stepOn() {
    if (mode === 'arc') {
      if (sub >= 0) {
        sub = sub + 1 >= arcsAt(value) ? -1 : sub + 1;
        render();
        return true;
      }
      if (value + 1 <= limit() && arcsAt(value + 1) > 0) {
        value += 1; sub = 0; render();
        return true;
      }
    }
    var t = next();
    if (t === Infinity) return false;
    go(t);
    return true;
  }
  function stepBack() {
    if (mode === 'arc') {
      if (sub > 0) { sub -= 1; render(); return; }
      if (sub === 0) { sub = -1; value -= 1; render(); return; }
      if (arcsAt(value) > 0) { sub = arcsAt(value) - 1; render(); return; }
    }
    go(previous());
  }
  function speed() { return Math.round(Math.pow(10, Number($('speed').value) / 10)); }
  function showSpeed() { $('speedText').textContent = speed() + (speed() === 1 ? ' step/s' : ' steps/s'); }
  function pause() {
    if (playing !== null) clearInterval(playing);
    playing = null;
    $('play').textContent = '\u25b6 play';
  }
  function play() {
    if (playing !== null) { pause(); return; }
    $('play').textContent = '\u23f8 pause';
    var last = performance.now(), owed = 0;
    playing = setInterval(function () {
      var now = performance.now();
      owed += (now - last) / 1000 * speed(); last = now;
      var moves = Math.floor(owed);
      owed -= moves;
      if (moves <= 0) return;
      if (mode === 'arc') {
        for (var a = 0; a < moves; a++) if (!stepOn()) { pause(); return; }
        return;
      }
      var t = value;
      for (var i = 0; i < moves; i++) {
        value = t; var k = next();
        if (k === Infinity) break;
        t = k;
      }
      if (t === value && next() === Infinity) { pause(); return; }
      go(t);
    }, 40);
  }
  function setMode(chosen) {
    mode = chosen;
    $('mode').value = chosen;
    var q = panels[0];
    if (q) value = mode === 'work' ? q.work() : q.stepNumber() - (q.sub >= 0 ? 1 : 0);
    sub = -1;
    var buckets = panels.some(function (x) { return x.p.program === 'spdial'; });
    $('modeNote').textContent = mode === 'work' && buckets
        ? 'spdial\u2019s counter counts only offers to labelled nodes (lowered or equal), never a first label: the same work does not set it beside the heap, which counts every lowered label.'
        : mode === 'arc' && !small ? 'Arc by arc needs a network of up to ' + data.smallNodes + ' nodes: here a step is a node taken out.' : '';
    render();
  }
  function setTree(on) {
    showTree = on;
    $('tree').setAttribute('aria-pressed', String(on));
    render();
  }
  function setPresent(on) {
    present = on;
    document.body.classList.toggle('present', on);
    $('present').setAttribute('aria-pressed', String(on));
    panels.forEach(function (q) { q.fit(); });
    render();
  }

  // The address follows the page; a changed address moves it.
  var written = '';
  function writeAddress() {
    var hash = (byWork() ? '#work=' : '#step=') + value + (sub >= 0 ? '&arc=' + sub : '') +
        (picked > 0 ? '&pick=' + picked : '') + (showTree ? '&tree' : '') + (present ? '&present' : '');
    if (hash === location.hash) return;
    written = hash;
    try { history.replaceState(null, '', hash); } catch (e) { written = ''; }
  }
  function readAddress() {
    var asked = {};
    location.hash.replace(/^#/, '').split('&').forEach(function (part) {
      var m = /^([a-z]+)(?:=(\d+))?$/.exec(part);
      if (m) asked[m[1]] = m[2] === undefined ? true : Number(m[2]);
    });
    if (asked.step === undefined && asked.work === undefined) return false;
    mode = asked.work !== undefined ? 'work' : asked.arc !== undefined ? 'arc' : mode === 'work' ? 'step' : mode;
    $('mode').value = mode;
    value = Math.min(asked.work !== undefined ? asked.work : asked.step, limit());
    sub = asked.arc !== undefined && asked.arc < arcsAt(value) ? asked.arc : -1;
    picked = asked.pick !== undefined ? asked.pick : -1;
    showTree = asked.tree === true;
    $('tree').setAttribute('aria-pressed', String(showTree));
    if ((asked.present === true) !== present) {
      present = asked.present === true;
      document.body.classList.toggle('present', present);
      $('present').setAttribute('aria-pressed', String(present));
      panels.forEach(function (q) { q.fit(); });
    }
    return true;
  }
  window.addEventListener('hashchange', function () {
    if (location.hash === written) return;
    pause();
    if (readAddress()) render();
  });

  function pick(panel, event) {
    var box = panel.canvas.getBoundingClientRect(), x = event.clientX - box.left, y = event.clientY - box.top;
    var best = -1, bestD = Infinity;
    for (var v = 1; v <= n; v++) {
      var d = (panel.px[v] - x) * (panel.px[v] - x) + (panel.py[v] - y) * (panel.py[v] - y);
      if (d < bestD) { bestD = d; best = v; }
    }
    picked = bestD <= Math.pow(Math.max(12, panel.r * 2), 2) ? best : -1;
    render();
  }
  function showPicked() {
    if (picked < 0) { $('picked').textContent = present ? '' : 'Click a node to see its label and its path back to node ' + source + '.'; return; }
    var parts = panels.map(function (q) {
      var pred = q.predecessor(picked);
      return q.p.program + ': label ' + lab(q.label[picked]) + ' now, final ' + lab(q.p.labels[picked]) +
          (pred > 0 && picked !== source ? ', reached from ' + pred : '');
    });
    $('picked').textContent = 'Node ' + picked + ' \u2014 ' + parts.join('; ');
  }

  // The legend, drawn with the same shapes.
  STYLE.forEach(function (s) {
    var item = $('legend').appendChild(el('span'));
    var c = item.appendChild(el('canvas'));
    c.width = 26; c.height = 26;
    var ctx = c.getContext('2d');
    ctx.fillStyle = s.fill; ctx.strokeStyle = '#333'; ctx.lineWidth = 1.5;
    shape(ctx, s.shape, 13, 13, 8); ctx.fill(); ctx.stroke();
    item.appendChild(document.createTextNode(s.name));
  });
  $('legend').appendChild(el('span', '\u25ef ring: the node taken out at this step (Floyd\u2013Warshall: an entry the middle node k lowered; k itself is a dashed square); thick black arrows: the labels it changed'));
  $('legend').appendChild(el('span', 'green arrows: every node\u2019s predecessor, the tree (T)'));
  $('legend').appendChild(el('span', '- - - the path back to the source (click a node)'));
  $('notes').textContent = 'Every step shown is a step of the search as the instrumented copy counts it: the work at the last step is the work in work.csv for this source. Floyd\u2013Warshall: \u201cwaiting\u201d is a node with a label that has not yet served as the middle node, \u201ctaken out\u201d one that has; the predecessor shown in its table is the middle node that last lowered the entry, the tree and the path those of the paths found so far.';

  var onClick = function (button, action) {
    button.addEventListener('click', function () { pause(); action(); });
  };
  onClick($('first'), function () { go(0); });
  onClick($('back'), stepBack);
  onClick($('forward'), function () { stepOn(); });
  onClick($('last'), function () { go(limit()); });
  $('play').addEventListener('click', play);
  $('tree').addEventListener('click', function () { setTree(!showTree); });
  $('present').addEventListener('click', function () { setPresent(!present); });
  $('speed').addEventListener('input', showSpeed);
  // After "go to" and a choice of step, the keys move the page again at once.
  $('jump').addEventListener('change', function () { pause(); go(Number($('jump').value) || 0); $('jump').blur(); });
  $('mode').addEventListener('change', function () { pause(); setMode($('mode').value); $('mode').blur(); });
  document.addEventListener('keydown', function (event) {
    if (event.target && event.target.tagName === 'INPUT' && event.target.type === 'number') return;
    if (event.altKey || event.ctrlKey || event.metaKey) return;
    var forward = function () { pause(); stepOn(); }, back = function () { pause(); stepBack(); };
    var keys = {ArrowRight: forward, PageDown: forward, ArrowLeft: back, PageUp: back,
                ' ': play, Home: function () { pause(); go(0); }, End: function () { pause(); go(limit()); },
                '+': function () { $('speed').value = Number($('speed').value) + 2; showSpeed(); },
                '=': function () { $('speed').value = Number($('speed').value) + 2; showSpeed(); },
                '-': function () { $('speed').value = Number($('speed').value) - 2; showSpeed(); },
                n: function () { setMode('step'); }, a: function () { setMode('arc'); },
                w: function () { setMode('work'); }, t: function () { setTree(!showTree); },
                p: function () { setPresent(!present); }};
    var key = event.key.length === 1 ? event.key.toLowerCase() : event.key;
    if (keys[key]) { event.preventDefault(); keys[key](); }
  });
  window.addEventListener('resize', function () { panels.forEach(function (q) { q.fit(); }); render(); });

  // What the page shows, for the tests.
  window.explainState = function () {
    return {
      value: value, sub: sub, mode: mode, hash: location.hash, tree: showTree, present: present,
      picked: $('picked').textContent, position: $('position').textContent,
      panels: panels.map(function (q) {
        var cells = [], states = [], now = q.step();
        for (var v = 1; v <= n; v++) { cells.push(q.cellText(v)); states.push(q.state(v)); }
        return {program: q.p.program, step: q.stepNumber(), label: now.label, line: now.line,
                caption: now.caption, work: q.work(), container: q.containerText(), cells: cells,
                states: states, counters: q.counters.textContent, treeArcs: q.treeArcs(),
                matrix: q.matrixText(), k: q.marked, radius: q.r,
                lowered: q.p.table ? q.lowered.concat(q.sub < 0 ? q.changed.map(function (j) { return [source, j]; }) : []) : []};
      })
    };
  };

  showSpeed();
  var asked = readAddress();
  if (present) document.body.classList.add('present');
  panels.forEach(function (q) { q.fit(); });
  render();
  if (asked) $('state').textContent = JSON.stringify(window.explainState());
})();
)js";

}  // namespace apsp::compare::explain
