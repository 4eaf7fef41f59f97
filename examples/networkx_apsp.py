#!/usr/bin/env python3
"""An own program for apsp-compare: all-pairs shortest paths with NetworkX.

    python3 examples/networkx_apsp.py NETWORK ITERATIONS

Reads the network into a DiGraph, keeping the lightest of parallel arcs, and runs NetworkX's
Dijkstra from every node 1..n ITERATIONS times. Prints the contract's lines
(docs/own-program.md): "Sum of distances" (the finite distances from every node 1..n to
every node 1..n, 9999999 or more counting as no path, wrapped to 32 bits) and "Running time"
(processor seconds of the searches alone). Debian: python3-networkx.
"""
import re
import sys
import time

import networkx as nx

NO_PATH = 9999999


def read_network(path):
    """Nodes 0..n and the arcs: the format's fields are its runs of digits."""
    graph, n = nx.DiGraph(), None
    with open(path, encoding="latin-1") as lines:
        for line in lines:
            values = [int(v) for v in re.findall(r"[0-9]+", line[1:])]
            if line.startswith("p") and n is None and len(values) >= 2:
                n = values[0]
                graph.add_nodes_from(range(n + 1))
            elif line.startswith("a") and n is not None and len(values) >= 3:
                tail, head, weight = values[:3]
                if tail > n or head > n:
                    sys.exit(f"node outside 0..{n}: {line.strip()}")
                if not graph.has_edge(tail, head) or weight < graph[tail][head]["weight"]:
                    graph.add_edge(tail, head, weight=weight)
    if n is None:
        sys.exit("no problem line")
    return n, graph


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: networkx_apsp.py NETWORK ITERATIONS")
    n, graph = read_network(sys.argv[1])
    start = time.process_time()
    for _ in range(int(sys.argv[2])):
        total = 0
        for source in range(1, n + 1):
            lengths = nx.single_source_dijkstra_path_length(graph, source)
            total += sum(d for node, d in lengths.items() if node >= 1 and d < NO_PATH)
    seconds = time.process_time() - start
    total = (total + 2**31) % 2**32 - 2**31
    print(f"Sum of distances: {total}")
    print(f"Running time: {seconds:.6f}")


if __name__ == "__main__":
    main()
