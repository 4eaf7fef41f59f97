#!/usr/bin/env python3
"""An own program for apsp-compare: all-pairs shortest paths with SciPy.

    python3 examples/scipy_apsp.py NETWORK ITERATIONS

Reads the network, keeps the lightest of parallel arcs, and calls
scipy.sparse.csgraph.shortest_path (Dijkstra from every node) ITERATIONS times. Prints the
contract's lines (docs/own-program.md): "Sum of distances" (the finite distances from every
node 1..n to every node 1..n, 9999999 or more counting as no path, wrapped to 32 bits) and
"Running time" (processor seconds of the library calls alone). Debian: python3-scipy.
"""
import re
import sys
import time

import numpy as np
from scipy.sparse import csr_matrix
from scipy.sparse.csgraph import shortest_path

NO_PATH = 9999999


def read_network(path):
    """Nodes 0..n and the arc lines: the format's fields are its runs of digits."""
    n, arcs = None, []
    with open(path, encoding="latin-1") as lines:
        for line in lines:
            values = [int(v) for v in re.findall(r"[0-9]+", line[1:])]
            if line.startswith("p") and n is None and len(values) >= 2:
                n = values[0]
            elif line.startswith("a") and n is not None and len(values) >= 3:
                if values[0] > n or values[1] > n:
                    sys.exit(f"node outside 0..{n}: {line.strip()}")
                arcs.append(values[:3])
    if n is None:
        sys.exit("no problem line")
    return n, np.array(arcs, dtype=np.int64).reshape(-1, 3)


def graph_of(n, arcs):
    """A CSR matrix with one stored entry per (tail, head): the lightest arc. The arrays are
    handed to csr_matrix as they are, so that a zero weight stays a stored entry (an arc of
    length 0); building through coo would add parallel arcs up, and arithmetic drops zeros."""
    order = np.lexsort((arcs[:, 2], arcs[:, 1], arcs[:, 0]))
    arcs = arcs[order]
    first = np.ones(len(arcs), dtype=bool)
    first[1:] = (arcs[1:, 0] != arcs[:-1, 0]) | (arcs[1:, 1] != arcs[:-1, 1])
    arcs = arcs[first]  # sorted by weight within a pair: the first is the lightest
    indptr = np.zeros(n + 2, dtype=np.int64)
    np.add.at(indptr, arcs[:, 0] + 1, 1)
    return csr_matrix((arcs[:, 2].astype(np.float64), arcs[:, 1], np.cumsum(indptr)),
                      shape=(n + 1, n + 1))


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: scipy_apsp.py NETWORK ITERATIONS")
    n, arcs = read_network(sys.argv[1])
    graph = graph_of(n, arcs)
    sources = np.arange(1, n + 1)
    start = time.process_time()
    for _ in range(int(sys.argv[2])):
        distances = shortest_path(graph, method="D", directed=True, indices=sources)
    seconds = time.process_time() - start
    reached = distances[:, 1:]
    total = int(reached[reached < NO_PATH].sum(dtype=np.float64))
    total = (total + 2**31) % 2**32 - 2**31
    print(f"Sum of distances: {total}")
    print(f"Running time: {seconds:.6f}")


if __name__ == "__main__":
    main()
