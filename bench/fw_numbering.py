#!/usr/bin/env python3
"""Node numbering and Floyd-Warshall's skipped rows.

Floyd-Warshall's step k skips row i when D[i][k] is still infinite, that is when no path from
i to k has all its inner nodes numbered below k. How many rows that is depends on the
numbering alone, not on the distances, so the same network numbered in another order does
another amount of work in the same counted improvements.

  fw_numbering.py skipped NETWORK...
      prints, per network, the share of the n*n rows (i, k) that the loop skips
  fw_numbering.py renumber NETWORK random SEED OUT
  fw_numbering.py renumber NETWORK raster COORDINATES OUT
      writes NETWORK with its nodes numbered again: in a seeded random order, or in bands of
      1/128 of the height by x (as the road generator numbers cell by cell). A cut of the
      whole network (apsp-gen cut --nodes N) numbers it in breadth-first order.
  fw_numbering.py table TIMES.json...
      prints a Markdown table of apsp-compare --json runs on networks named
      FAMILY-nN-iI[-ORDER].gr: per family, n and numbering, the ranges over the instances of
      the skipped rows and of each program's median milliseconds per iteration
"""
import json
import os
import random
import re
import sys
from collections import defaultdict


def read_network(path):
    n, arcs = 0, []
    with open(path) as f:
        for line in f:
            if line.startswith("p sp"):
                n = int(line.split()[2])
            elif line.startswith("a "):
                _, a, b, w = line.split()
                arcs.append((int(a), int(b), int(w)))
    return n, arcs


def skipped_share(n, arcs):
    """Rows (i, k) with D[i][k] infinite before step k: a backward search from k that passes
    only through nodes below k finds every i whose row the step extends."""
    into = [[] for _ in range(n + 1)]
    for a, b, _ in arcs:
        into[b].append(a)
    extended = 0
    for k in range(1, n + 1):
        seen = {k}
        stack = [k]
        while stack:
            v = stack.pop()
            for u in into[v]:
                if u not in seen:
                    seen.add(u)
                    if u < k:
                        stack.append(u)
        extended += len(seen)
    return 1 - extended / (n * n)


def order_of(n, arcs, mode, arg):
    if mode == "random":
        order = list(range(1, n + 1))
        random.Random(int(arg)).shuffle(order)
        return order
    if mode == "raster":
        xy = {}
        with open(arg) as f:
            for line in f:
                if line.startswith("v "):
                    _, v, x, y = line.split()[:4]
                    xy[int(v)] = (float(x), float(y))
        low, high = min(p[1] for p in xy.values()), max(p[1] for p in xy.values())
        band = (high - low) / 128 or 1
        return sorted(range(1, n + 1), key=lambda v: (int((xy[v][1] - low) / band), xy[v][0], v))
    sys.exit("fw_numbering.py: unknown order '%s' (random, raster)" % mode)


def table(paths):
    skipped, times, programs = defaultdict(list), defaultdict(lambda: defaultdict(list)), []
    for path in paths:
        with open(path) as f:
            add_run(json.load(f), os.path.dirname(path), skipped, times, programs)
    print_table(skipped, times, programs)


def add_run(run, folder, skipped, times, programs):
    for network in run["networks"]:
        name = network["label"]
        m = re.fullmatch(r"(.+)-n(\d+)-i\d+(?:-(.+))?\.gr", name)
        if not m:
            continue
        group = (m.group(1), int(m.group(2)), m.group(3) or "as made")
        network_file = os.path.join(folder, network["path"])
        skipped[group].append(100 * skipped_share(*read_network(network_file)))
        for record in run["runs"]:
            if record["network"] == name and record["outcome"] == "ok":
                if record["program"] not in programs:
                    programs.append(record["program"])
                times[group][record["program"]].append(1000 * record["median_seconds_per_iteration"])


def print_table(skipped, times, programs):
    def span(values, form):
        if not values:
            return "–"
        return "%s–%s" % (form(min(values)), form(max(values)))

    def whole(value):
        return "%.0f" % value

    def three_digits(value):
        return "%.3g" % value

    print("| family | n | numbering | rows skipped (%) | " +
          " | ".join("`%s` ms" % p for p in programs) + " |")
    print("|---|--:|---|--:|" + "--:|" * len(programs))
    for group in sorted(skipped):
        print("| %s | %d | %s | %s | " % (group + (span(skipped[group], whole),)) +
              " | ".join(span(times[group][p], three_digits) for p in programs) + " |")


def main(argv):
    if len(argv) >= 2 and argv[0] == "skipped":
        for path in argv[1:]:
            n, arcs = read_network(path)
            print("%s: n = %d, %.1f %% of the rows skipped" % (path, n, 100 * skipped_share(n, arcs)))
        return
    if len(argv) >= 2 and argv[0] == "table":
        table(argv[1:])
        return
    if len(argv) == 5 and argv[0] == "renumber":
        path, mode, arg, out = argv[1:]
        n, arcs = read_network(path)
        number = {v: i + 1 for i, v in enumerate(order_of(n, arcs, mode, arg))}
        with open(out, "w") as f:
            f.write("c %s, numbered again: %s %s\np sp %d %d\n" % (path, mode, arg, n, len(arcs)))
            for a, b, w in sorted((number[a], number[b], w) for a, b, w in arcs):
                f.write("a %d %d %d\n" % (a, b, w))
        return
    sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
