// An own program for apsp-compare: all-pairs shortest paths by Dijkstra's algorithm with
// std::priority_queue, one search from every node. It follows the contract of
// docs/own-program.md: `example-dijkstra NETWORK ITERATIONS`, then "Sum of distances" (the
// finite distances from every node 1..n to every node 1..n, 9999999 or more counting as no
// path, wrapped to 32 bits) and "Running time" (processor seconds of the searches alone).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <iostream>
#include <queue>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr std::int64_t no_path = 9999999;

struct Arc {
    std::int32_t head;
    std::int64_t weight;
};

// The digit runs of a line: the format separates its fields by anything that is not a digit.
std::vector<std::int64_t> numbers_in(const std::string& line) {
    std::vector<std::int64_t> numbers;
    for (std::size_t i = 1; i < line.size();) {
        if (line[i] < '0' || line[i] > '9') {
            ++i;
            continue;
        }
        std::int64_t value = 0;
        for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
            value = value * 10 + (line[i] - '0');
        }
        numbers.push_back(value);
    }
    return numbers;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: example-dijkstra NETWORK ITERATIONS\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::cerr << "cannot read " << argv[1] << '\n';
        return 2;
    }
    const int iterations = std::atoi(argv[2]);
    // Nodes 0..n: searches start from and sum over 1..n, and may pass through node 0.
    std::vector<std::vector<Arc>> out;
    std::int64_t n = -1;
    for (std::string line; std::getline(in, line);) {
        const std::vector<std::int64_t> v = numbers_in(line);
        if (line.starts_with('p') && n < 0 && v.size() >= 2) {
            n = v[0];
            out.resize(n + 1);
        } else if (line.starts_with('a') && n >= 0 && v.size() >= 3) {
            if (v[0] > n || v[1] > n) {
                std::cerr << "node outside 0.." << n << ": " << line << '\n';
                return 2;
            }
            out[v[0]].push_back({static_cast<std::int32_t>(v[1]), v[2]});
        }
    }
    if (n < 0) {
        std::cerr << "no problem line\n";
        return 2;
    }

    std::uint32_t sum = 0;
    const std::clock_t start = std::clock();
    for (int iteration = 0; iteration < iterations; ++iteration) {
        sum = 0;
        std::vector<std::int64_t> distance(n + 1);
        using Entry = std::pair<std::int64_t, std::int32_t>;  // distance, node
        for (std::int32_t source = 1; source <= n; ++source) {
            std::fill(distance.begin(), distance.end(), INT64_MAX);
            std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
            distance[source] = 0;
            queue.push({0, source});
            while (!queue.empty()) {
                const auto [d, node] = queue.top();
                queue.pop();
                if (d > distance[node]) {
                    continue;  // an outdated entry
                }
                for (const Arc& arc : out[node]) {
                    if (d + arc.weight < distance[arc.head]) {
                        distance[arc.head] = d + arc.weight;
                        queue.push({distance[arc.head], arc.head});
                    }
                }
            }
            for (std::int32_t target = 1; target <= n; ++target) {
                if (distance[target] < no_path) {
                    sum += static_cast<std::uint32_t>(distance[target]);
                }
            }
        }
    }
    const double seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    std::cout << "Sum of distances: " << static_cast<std::int32_t>(sum) << '\n'
              << "Running time: " << seconds << '\n';
    return 0;
}
