// The style, the body and the script of explain.html (page.h). The script reads the data
// block, builds one panel per program and plays the recorded steps; it writes every text with
// textContent. After `#step=N` in the address it goes to step N and leaves the state it shows
// as JSON in the hidden element #state, for the tests.
#pragma once

#include <string_view>

namespace apsp::compare::explain {

constexpr std::string_view page_style = R"css(
body{font-family:system-ui,sans-serif;font-size:18px;margin:0.5em 1em;color:#111;line-height:1.35}
h1{font-size:1.4em;margin:0.2em 0}h2{font-size:1.15em;margin:0.2em 0}
#controls{display:flex;flex-wrap:wrap;gap:0.4em;align-items:center;margin:0.4em 0;
position:sticky;top:0;background:#fff;padding:0.3em 0;z-index:1}
button,select,input{font-size:1em;padding:0.2em 0.5em}
#jump{width:7em}
#position{font-weight:bold;font-variant-numeric:tabular-nums}
#legend{display:flex;flex-wrap:wrap;gap:1.2em;margin:0.3em 0}
#legend canvas{vertical-align:middle;margin-right:0.3em}
#panels{display:flex;flex-wrap:wrap;gap:1em}
.panel{border:1px solid #999;padding:0.4em;flex:1 1 22em;min-width:18em}
.panel canvas.map{width:100%;border:1px solid #ddd;cursor:crosshair;display:block}
.counters{font-variant-numeric:tabular-nums}
.box{font-family:monospace;font-size:1.05em;word-break:break-word}
table{border-collapse:collapse;font-variant-numeric:tabular-nums;margin-top:0.3em}
th,td{border:1px solid #999;padding:0.05em 0.4em;text-align:right}
tr.taken td{font-weight:bold;background:#eee}
td.changed{text-decoration:underline}
#picked{min-height:1.5em;font-weight:bold}
.note{border-left:4px solid #555;padding-left:0.5em}
#state{display:none}
)css";

constexpr std::string_view page_body = R"html(<h1 id="title"></h1>
<p id="about"></p>
<div id="controls">
<button id="first" title="to step 0 (Home)">&#x25C0;&#x25C0; start</button>
<button id="back" title="one step back (Left arrow)">&#x25C0; back</button>
<button id="play" title="play or pause (Space)">&#x25B6; play</button>
<button id="forward" title="one step forward (Right arrow)">forward &#x25B6;</button>
<button id="last" title="to the end (End)">end &#x25B6;&#x25B6;</button>
<label>speed <input id="speed" type="range" min="0" max="40" value="10" title="slower (-) or faster (+)"></label>
<span id="speedText"></span>
<label>go to <input id="jump" type="number" min="0" title="a step number (or work), then Enter"></label>
<label>in step by <select id="mode"><option value="step">step</option><option value="work">work</option></select></label>
<span id="position"></span>
</div>
<div id="legend"></div>
<p id="picked"></p>
<div id="panels"></div>
<p id="notes" class="note"></p>
<p>Keys: Right arrow one step forward, Left arrow one back, Space play or pause, + and - the speed, Home the start, End the end. A click on a node shows its label and draws its path back to the source.</p>
<pre id="state"></pre>
)html";

constexpr std::string_view page_script = R"js(
'use strict';
(function () {
  var data = JSON.parse(document.getElementById('data').textContent);
  var INF = data.inf, n = data.n;
  var small = n <= data.smallNodes;
  var $ = function (id) { return document.getElementById(id); };
  var el = function (tag, text, cls) {
    var e = document.createElement(tag);
    if (text !== undefined) e.textContent = text;
    if (cls) e.className = cls;
    return e;
  };
  var lab = function (d) { return d >= INF ? '\u221e' : String(d); };

  // Colours that stay apart for colour-blind readers and in grey print: white, light orange,
  // sky blue, dark blue, each with its own shape.
  var STYLE = [
    {name: 'not reached yet', fill: '#ffffff', shape: 'circle'},
    {name: 'waiting in the container', fill: '#e69f00', shape: 'diamond'},
    {name: 'taken out once', fill: '#56b4e9', shape: 'circle'},
    {name: 'taken out 2 or more times', fill: '#0b3d91', shape: 'square'}
  ];
  var PATH = '#d55e00';

  $('title').textContent = 'Step by step: ' + data.network + ', from node ' + data.source;
  $('about').textContent = 'n = ' + n + ', m = ' + data.m + '; nodes drawn ' + data.layout +
      (data.command ? '. Made by: ' + data.command : '') + '.';

  // The places, scaled later to each canvas.
  var minX = Infinity, maxX = -Infinity, minY = Infinity, maxY = -Infinity;
  for (var v = 1; v <= n; v++) {
    minX = Math.min(minX, data.x[v]); maxX = Math.max(maxX, data.x[v]);
    minY = Math.min(minY, data.y[v]); maxY = Math.max(maxY, data.y[v]);
  }
  var radius = n <= data.smallNodes ? 13 : n <= 800 ? 5 : n <= 3000 ? 3 : 2;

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
    this.reset();
    this.build();
  }
  Panel.prototype.reset = function () {
    this.at = 0;
    this.label = Float64Array.from(this.p.start);
    this.pred = new Int32Array(n + 1).fill(-1);
    this.scans = new Float64Array(n + 1);
    this.entries = new Float64Array(n + 1);
    this.entries[data.source] = this.p.table ? 0 : 1;
    this.marked = -1;
    this.changed = [];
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
        if (!p.table) this.entries[w] = p.stack ? this.entries[w] + 1 : 1;
        this.changed.push(w);
      }
    } else {
      var frame = p.frames[i - this.kept], e = frame.nodes;
      this.marked = -1;
      for (var k = 0; k < e.length; k += 5) {
        this.label[e[k]] = e[k + 1]; this.pred[e[k]] = e[k + 2];
        this.scans[e[k]] = e[k + 3]; this.entries[e[k]] = e[k + 4];
      }
    }
    this.at = i + 1;
  };
  Panel.prototype.goTo = function (position) {
    if (position < this.at) this.reset();
    while (this.at < position) this.forward();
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
  Panel.prototype.finished = function () { return this.at === this.positions - 1; };
  Panel.prototype.predecessor = function (v) {
    if (this.p.table) return this.finished() ? this.p.tree[v] : -1;
    return this.pred[v];
  };

  Panel.prototype.build = function () {
    var p = this.p, box = el('div', undefined, 'panel');
    var kind = p.table ? 'Floyd\u2013Warshall, the source\u2019s row' : 'takes nodes out of a ' + p.container;
    box.appendChild(el('h2', p.program + ' \u2014 ' + kind));
    this.counters = box.appendChild(el('p', '', 'counters'));
    this.canvas = box.appendChild(el('canvas', undefined, 'map'));
    var self = this;
    this.canvas.addEventListener('click', function (event) { pick(self, event); });
    if (p.frames.length > 0) {
      box.appendChild(el('p', 'This search takes ' + p.steps + ' steps: the page keeps every step up to ' +
          this.kept + ', then ' + p.frames.length + ' frames, the last at step ' + p.steps +
          ' (stepping past step ' + this.kept + ' moves from frame to frame).', 'note'));
    }
    if (small) {
      this.box = box.appendChild(el('p', '', 'box'));
      var table = box.appendChild(el('table'));
      var head = table.appendChild(el('thead')).appendChild(el('tr'));
      ['node', 'label (pred.)', p.table ? 'middle node' : 'taken out'].forEach(function (t) {
        head.appendChild(el('th', t));
      });
      this.rows = [];
      var body = table.appendChild(el('tbody'));
      for (var v = 1; v <= n; v++) {
        var row = body.appendChild(el('tr'));
        row.appendChild(el('td', String(v)));
        this.rows.push([row, row.appendChild(el('td')), row.appendChild(el('td'))]);
      }
    }
    $('panels').appendChild(box);
  };
  Panel.prototype.cellText = function (v) {
    var pred = this.p.table ? this.pred[v] : this.pred[v];
    return lab(this.label[v]) + (pred >= 0 ? ' (' + pred + ')' : '');
  };
  Panel.prototype.containerText = function () {
    var p = this.p;
    if (p.table || !p.box || this.at > this.kept) return '';
    var parts = [];
    for (var e = p.boxFirst[this.at]; e < p.boxFirst[this.at + 1]; e += 2) {
      parts.push(p.box[e] + ':' + lab(p.box[e + 1]));
    }
    return parts.join(' ');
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

  Panel.prototype.fit = function () {
    var width = Math.max(200, this.canvas.clientWidth || 400);
    var spanX = Math.max(maxX - minX, 1e-9), spanY = Math.max(maxY - minY, 1e-9);
    var pad = radius * 2 + 4;
    var scale = Math.min((width - 2 * pad) / spanX, (width * 1.1 - 2 * pad) / spanY);
    if (maxX === minX) scale = (width * 1.1 - 2 * pad) / spanY;
    var height = Math.ceil(spanY * scale + 2 * pad);
    var ratio = window.devicePixelRatio || 1;
    this.canvas.width = Math.round(width * ratio);
    this.canvas.height = Math.round(height * ratio);
    this.canvas.style.height = height + 'px';
    this.ratio = ratio;
    this.px = new Float64Array(n + 1); this.py = new Float64Array(n + 1);
    for (var v = 1; v <= n; v++) {
      this.px[v] = pad + (data.x[v] - minX) * scale + (width - 2 * pad - spanX * scale) / 2;
      this.py[v] = pad + (data.y[v] - minY) * scale;
    }
    // The arcs once, as the background.
    var back = document.createElement('canvas');
    back.width = this.canvas.width; back.height = this.canvas.height;
    var ctx = back.getContext('2d');
    ctx.scale(ratio, ratio);
    ctx.strokeStyle = '#bbbbbb'; ctx.lineWidth = n <= data.smallNodes ? 1.5 : 0.7;
    ctx.beginPath();
    for (var a = 0; a < data.arcs.length; a += 3) {
      var t = data.arcs[a], h = data.arcs[a + 1];
      if (t < 1 || h < 1) continue;
      ctx.moveTo(this.px[t], this.py[t]); ctx.lineTo(this.px[h], this.py[h]);
    }
    ctx.stroke();
    if (n <= data.smallNodes) {
      // Each weight once: a road both ways with one weight in its middle, else near the tail.
      var both = {};
      for (var b = 0; b < data.arcs.length; b += 3) both[data.arcs[b] + ' ' + data.arcs[b + 1] + ' ' + data.arcs[b + 2]] = true;
      ctx.font = '14px sans-serif'; ctx.textAlign = 'center'; ctx.textBaseline = 'middle';
      for (var b2 = 0; b2 < data.arcs.length; b2 += 3) {
        var tt = data.arcs[b2], hh = data.arcs[b2 + 1], ww = data.arcs[b2 + 2];
        if (tt < 1 || hh < 1 || tt === hh) continue;
        var twin = both[hh + ' ' + tt + ' ' + ww];
        if (twin && tt > hh) continue;
        var f = twin ? 0.5 : 0.35;
        var mx = this.px[tt] * (1 - f) + this.px[hh] * f, my = this.py[tt] * (1 - f) + this.py[hh] * f;
        ctx.fillStyle = '#fff'; ctx.fillRect(mx - 11, my - 9, 22, 18);
        ctx.fillStyle = '#333'; ctx.fillText(String(ww), mx, my);
      }
    }
    this.background = back;
    // The nodes in their states on a layer of their own, redrawn where a state changed.
    this.layer = document.createElement('canvas');
    this.layer.width = this.canvas.width; this.layer.height = this.canvas.height;
    this.shown = null;
    // Nodes by square cells of the size of a drawn node, to find those a redrawn one touches.
    this.reach = radius * 1.3 + 4;  // a diamond with its mitred outline and its soft edge
    this.cell = 2 * this.reach;
    this.cells = {};
    for (var c = 1; c <= n; c++) {
      var key = Math.floor(this.px[c] / this.cell) + ' ' + Math.floor(this.py[c] / this.cell);
      (this.cells[key] = this.cells[key] || []).push(c);
    }
  };

  // Draws nodes (in the order given) in their present states.
  Panel.prototype.drawNodes = function (ctx, nodes) {
    var r = radius;
    ctx.lineWidth = r >= 5 ? 1.5 : 0.6; ctx.strokeStyle = '#333';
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

  // The layer of nodes, then the marks of this step over it: the lines of the labels changed
  // and the picked node's path, with the nodes at their ends drawn again on top of them.
  Panel.prototype.draw = function (picked) {
    var ctx = this.canvas.getContext('2d'), r = radius;
    this.updateLayer();
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.clearRect(0, 0, this.canvas.width, this.canvas.height);
    ctx.drawImage(this.layer, 0, 0);
    ctx.scale(this.ratio, this.ratio);
    var u = this.marked, ends = [];
    if (u > 0 && !this.p.table && this.changed.length > 0) {
      ends.push(u);
      ends = ends.concat(this.changed);
      ctx.strokeStyle = '#000'; ctx.lineWidth = Math.max(2, r * 0.7);
      ctx.beginPath();
      for (var c = 0; c < this.changed.length; c++) {
        ctx.moveTo(this.px[u], this.py[u]); ctx.lineTo(this.px[this.changed[c]], this.py[this.changed[c]]);
      }
      ctx.stroke();
    }
    if (picked > 0) {
      ctx.strokeStyle = PATH; ctx.lineWidth = Math.max(3, r); ctx.setLineDash([8, 4]);
      ctx.beginPath();
      var v = picked, guard = 0;
      while (v > 0 && this.predecessor(v) > 0 && guard++ <= n) {
        var w = this.predecessor(v);
        ctx.moveTo(this.px[v], this.py[v]); ctx.lineTo(this.px[w], this.py[w]);
        ends.push(v, w);
        v = w;
      }
      ctx.stroke(); ctx.setLineDash([]);
    }
    if (ends.length > 0) {
      var once = {};
      this.drawNodes(ctx, this.inOrder(ends.filter(function (e) { return once[e] ? false : (once[e] = true); })));
    }
    var rings = u > 0 ? [u] : [];
    if (this.p.table) rings = rings.concat(this.changed);
    ctx.strokeStyle = '#000';
    for (var g = 0; g < rings.length; g++) {
      ctx.lineWidth = g === 0 ? 3 : 2;
      ctx.beginPath(); ctx.arc(this.px[rings[g]], this.py[rings[g]], r + 5, 0, 2 * Math.PI); ctx.stroke();
    }
    if (n <= data.smallNodes) {
      ctx.font = 'bold 13px sans-serif'; ctx.textAlign = 'center'; ctx.textBaseline = 'middle';
      for (var y = 1; y <= n; y++) {
        ctx.fillStyle = this.state(y) === 3 ? '#fff' : '#000';
        ctx.fillText(String(y), this.px[y], this.py[y]);
      }
    }
  };

  Panel.prototype.show = function (picked) {
    var p = this.p, step = this.stepAt[this.at];
    var what = '';
    if (this.at > 0 && this.at <= this.kept) {
      var u = p.taken[this.at - 1];
      what = p.table ? (p.passed[this.at - 1] ? '; middle node ' + u + ' passed over (no path to it yet)' :
                        '; middle node ' + u + ', entries lowered: ' + this.changed.length)
                     : '; took out node ' + u + ', labels changed: ' + this.changed.length;
    } else if (this.at > this.kept) {
      what = '; frame (a jump of several steps)';
    }
    this.counters.textContent = 'step ' + step + ' of ' + p.steps + ', work ' + this.workAt[this.at] +
        ' of ' + p.work + what + (this.finished() ? ' \u2014 finished' : '');
    if (small) {
      var text = this.containerText();
      this.box.textContent = p.table ? '' : (p.order + ': ' + (text || (this.at > this.kept ? '(not kept)' : 'empty')));
      for (var v = 1; v <= n; v++) {
        var cells = this.rows[v - 1];
        cells[1].textContent = this.cellText(v);
        cells[2].textContent = String(this.scans[v]);
        cells[0].className = v === this.marked ? 'taken' : '';
        cells[1].className = this.changed.indexOf(v) >= 0 ? 'changed' : '';
      }
    }
    this.draw(picked);
  };

  var panels = data.programs.map(function (p) { return new Panel(p); });
  var byWork = false, value = 0, picked = -1, playing = null;

  function limit() {
    return Math.max.apply(null, panels.map(function (q) { return byWork ? q.workAt[q.positions - 1] : q.stepAt[q.positions - 1]; }));
  }
  function render() {
    panels.forEach(function (q) { q.goTo(q.positionFor(value, byWork)); q.show(picked); });
    $('position').textContent = (byWork ? 'work ' : 'step ') + value + ' of ' + limit();
    $('jump').value = value;
    showPicked();
  }
  function next() {
    // The nearest position any panel reaches beyond the present one.
    var best = Infinity;
    panels.forEach(function (q) {
      var i = q.positionFor(value, byWork) + 1;
      if (i < q.positions) best = Math.min(best, byWork ? q.workAt[i] : q.stepAt[i]);
    });
    return best;
  }
  function previous() {
    var best = 0;
    panels.forEach(function (q) {
      var i = q.positionFor(value, byWork);
      while (i > 0 && (byWork ? q.workAt[i] : q.stepAt[i]) >= value) i--;
      best = Math.max(best, byWork ? q.workAt[i] : q.stepAt[i]);
    });
    return best;
  }
  function go(target) { value = Math.max(0, Math.min(limit(), target)); render(); }
  function forward() { var t = next(); if (t < Infinity) go(t); else pause(); }
  function speed() { return Math.round(Math.pow(10, Number($('speed').value) / 10)); }
  function showSpeed() { $('speedText').textContent = speed() + ' steps/s'; }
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

  function pick(panel, event) {
    var box = panel.canvas.getBoundingClientRect(), x = event.clientX - box.left, y = event.clientY - box.top;
    var best = -1, bestD = Infinity;
    for (var v = 1; v <= n; v++) {
      var d = (panel.px[v] - x) * (panel.px[v] - x) + (panel.py[v] - y) * (panel.py[v] - y);
      if (d < bestD) { bestD = d; best = v; }
    }
    picked = bestD <= Math.pow(Math.max(12, radius * 3), 2) ? best : -1;
    render();
  }
  function showPicked() {
    if (picked < 0) { $('picked').textContent = 'Click a node to see its label and its path back to node ' + data.source + '.'; return; }
    var parts = panels.map(function (q) {
      var pred = q.predecessor(picked);
      return q.p.program + ': label ' + lab(q.label[picked]) + ' now, final ' + lab(q.p.labels[picked]) +
          (pred > 0 ? ', reached from ' + pred : q.p.table && !q.finished() ? ' (its path is drawn at the end)' : '');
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
  var ring = $('legend').appendChild(el('span', '\u25ef ring: the node taken out at this step (Floyd\u2013Warshall: the middle node k, and the entries it lowered); thick lines: the labels it changed'));
  ring.title = 'marks';
  $('legend').appendChild(el('span', '- - - the path back to the source (click a node)'));
  $('notes').textContent = 'Every step shown is a step of the search as the instrumented copy counts it: the work at the last step is the work in work.csv for this source. Floyd\u2013Warshall: \u201cwaiting\u201d is a node with a label that has not yet served as the middle node, \u201ctaken out\u201d one that has; the predecessor shown in its table is the middle node that last lowered the entry, and the path is drawn from the finished row.';

  $('first').addEventListener('click', function () { pause(); go(0); });
  $('back').addEventListener('click', function () { pause(); go(previous()); });
  $('forward').addEventListener('click', function () { pause(); forward(); });
  $('last').addEventListener('click', function () { pause(); go(limit()); });
  $('play').addEventListener('click', play);
  $('speed').addEventListener('input', showSpeed);
  $('jump').addEventListener('change', function () { pause(); go(Number($('jump').value) || 0); });
  $('mode').addEventListener('change', function () {
    byWork = $('mode').value === 'work';
    var q = panels[0];
    value = q ? (byWork ? q.workAt[q.at] : q.stepAt[q.at]) : 0;
    render();
  });
  document.addEventListener('keydown', function (event) {
    if (event.target && event.target.tagName === 'INPUT' && event.target.type === 'number') return;
    var keys = {ArrowRight: function () { pause(); forward(); }, ArrowLeft: function () { pause(); go(previous()); },
                ' ': play, Home: function () { pause(); go(0); }, End: function () { pause(); go(limit()); },
                '+': function () { $('speed').value = Number($('speed').value) + 2; showSpeed(); },
                '=': function () { $('speed').value = Number($('speed').value) + 2; showSpeed(); },
                '-': function () { $('speed').value = Number($('speed').value) - 2; showSpeed(); }};
    if (keys[event.key]) { event.preventDefault(); keys[event.key](); }
  });
  window.addEventListener('resize', function () { panels.forEach(function (q) { q.fit(); }); render(); });

  panels.forEach(function (q) { q.fit(); });
  showSpeed();
  var asked = /^#step=(\d+)(?:&pick=(\d+))?$/.exec(location.hash);
  if (asked) { value = Math.min(Number(asked[1]), limit()); if (asked[2]) picked = Number(asked[2]); }
  render();
  if (asked) {
    $('state').textContent = JSON.stringify({
      value: value,
      picked: $('picked').textContent,
      panels: panels.map(function (q) {
        var cells = [], states = [];
        for (var v = 1; v <= n; v++) { cells.push(q.cellText(v)); states.push(q.state(v)); }
        return {program: q.p.program, step: q.stepAt[q.at], work: q.workAt[q.at], container: q.containerText(),
                cells: cells, states: states, counters: q.counters.textContent};
      })
    });
  }
})();
)js";

}  // namespace apsp::compare::explain
