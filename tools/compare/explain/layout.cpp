/*
 * Builds node positions for the pictures in one of three ways: reading a coordinates file, reading
 * the rows and columns from a grid generator's made-by line in the network file, or sketching
 * positions from the arcs alone. Every result keeps x and y as vectors indexed by node number
 * 1..n, with slot 0 unused. The sketch puts large networks on a circle; smaller ones are placed by
 * classical scaling of arc distances and then refined by stress majorization, which costs n^2
 * memory and n^2 work per sweep. longitude_scale and drawn_layout then narrow x when the points
 * look like degrees of longitude and latitude.
 */
#include "tools/compare/explain/layout.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <deque>
#include <filesystem>
#include <istream>
#include <memory>
#include <sstream>

#include "harness/reader.h"
#include "tools/compare/text.h"
#include "tools/gzip_input.h"

namespace apsp::compare::explain {

namespace {

constexpr double pi = 3.14159265358979323846;

// Splits on whitespace; a blank line gives an empty vector, which both readers skip.
std::vector<std::string> words_of(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    return words;
}

// A whole word as an integer or a finite number; false when it is not one.
bool read_integer(const std::string& word, std::int64_t& value) {
    const char* end = word.data() + word.size();
    const auto [ptr, ec] = std::from_chars(word.data(), end, value);
    // from_chars takes no leading '+' or space, and the end check rejects trailing text such as
    // "12x"; a value too large for int64 fails with result_out_of_range.
    return ec == std::errc() && ptr == end;
}

bool read_number(const std::string& word, double& value) {
    const char* end = word.data() + word.size();
    const auto [ptr, ec] = std::from_chars(word.data(), end, value);
    // The isfinite test rejects "inf" and "nan", which from_chars accepts for a double.
    return ec == std::errc() && ptr == end && std::isfinite(value);
}

// Opens a plain or gzip-compressed file, or throws InputError naming it.
std::unique_ptr<io::InflatingBuffer> open_text(const std::string& path, const std::string& what) {
    // The error_code form keeps status from throwing; any failure to query the path reaches the
    // "no such file" branch.
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(status)) {
        throw InputError("cannot open " + what + " '" + printable(path) + "': no such file");
    }
    if (!std::filesystem::is_regular_file(status)) {
        // A FIFO would block the open for ever; a folder or a device holds no places.
        throw InputError("cannot read " + what + " '" + printable(path) + "': not a regular file");
    }
    try {
        // A runtime_error from the buffer is passed on as an InputError with the path in front.
        return std::make_unique<io::InflatingBuffer>(path);
    } catch (const std::runtime_error& e) {
        throw InputError("cannot open " + what + " '" + printable(path) + "': " + e.what());
    }
}

// The number of arcs between every two nodes 1..n (index 0..n-1), arcs taken either way; a
// pair that no path joins counts one more than the longest distance found.
std::vector<std::vector<double>> arc_distances(std::int32_t n, const std::vector<Arc>& arcs) {
    const auto size = static_cast<std::size_t>(n);
    std::vector<std::vector<std::size_t>> neighbours(size);
    for (const Arc& a : arcs) {
        // Arcs naming a node outside 1..n, and loops, are skipped. Each arc is stored both ways,
        // so distances ignore direction; duplicate arcs only repeat neighbours, which the search
        // tolerates.
        if (a.tail >= 1 && a.head >= 1 && a.tail <= n && a.head <= n && a.tail != a.head) {
            neighbours[static_cast<std::size_t>(a.tail - 1)].push_back(
                static_cast<std::size_t>(a.head - 1));
            neighbours[static_cast<std::size_t>(a.head - 1)].push_back(
                static_cast<std::size_t>(a.tail - 1));
        }
    }
    // -1 marks a pair not yet reached.
    std::vector<std::vector<double>> d(size, std::vector<double>(size, -1));
    double longest = 0;
    // One breadth-first search from each node: n searches, O(n*(n+m)) time.
    for (std::size_t s = 0; s < size; ++s) {
        std::deque<std::size_t> queue = {s};
        d[s][s] = 0;
        while (!queue.empty()) {
            const std::size_t u = queue.front();
            queue.pop_front();
            for (const std::size_t v : neighbours[u]) {
                if (d[s][v] < 0) {
                    d[s][v] = d[s][u] + 1;
                    // longest is the largest distance over all sources, not per source.
                    longest = std::max(longest, d[s][v]);
                    queue.push_back(v);
                }
            }
        }
    }
    // With two parts whose longest distance is 3, cross pairs get 4. With no arcs, longest stays 0
    // and every off-diagonal entry becomes 1, so no pair is closer than one arc.
    for (auto& row : d) {
        for (double& value : row) {
            value = value < 0 ? longest + 1 : value;
        }
    }
    return d;
}

}  // namespace

Layout sketch_layout(std::int32_t n, const std::vector<Arc>& arcs) {
    Layout layout;
    layout.kind = Layout::Kind::points;
    // max(n, 0) leaves only slot 0 when n is negative.
    layout.x.assign(static_cast<std::size_t>(std::max(n, 0)) + 1, 0);
    layout.y.assign(layout.x.size(), 0);
    if (n > sketch_nodes) {
        layout.origin = "on a circle, clockwise from the top (the network has no coordinates)";
        for (std::int32_t v = 1; v <= n; ++v) {
            // Node 1 has angle 0, so it sits at (0, 1) at the top. With n = 4, node 2 is at (1, 0)
            // to its right, which is clockwise with y pointing up.
            const double angle = 2 * pi * (v - 1) / n;
            layout.x[static_cast<std::size_t>(v)] = std::sin(angle);
            layout.y[static_cast<std::size_t>(v)] = std::cos(angle);
        }
        return layout;
    }
    layout.origin = "spread by the number of arcs between them (the network has no coordinates)";
    const auto size = static_cast<std::size_t>(std::max(n, 0));
    const std::vector<std::vector<double>> d = arc_distances(n, arcs);
    // Classical scaling: the two leading eigenvectors of the doubly centred matrix of squared
    // distances, found by power iteration from fixed start vectors.
    std::vector<double> row_mean(size, 0);
    double mean = 0;
    for (std::size_t i = 0; i < size; ++i) {
        for (std::size_t j = 0; j < size; ++j) {
            row_mean[i] += d[i][j] * d[i][j] / static_cast<double>(size);
        }
        mean += row_mean[i] / static_cast<double>(size);
    }
    std::vector<std::vector<double>> b(size, std::vector<double>(size, 0));
    for (std::size_t i = 0; i < size; ++i) {
        for (std::size_t j = 0; j < size; ++j) {
            b[i][j] = -0.5 * (d[i][j] * d[i][j] - row_mean[i] - row_mean[j] + mean);
        }
    }
    std::vector<std::vector<double>> axes;
    for (int axis = 0; axis < 2; ++axis) {
        std::vector<double> v(size);
        for (std::size_t i = 0; i < size; ++i) {
            // Fixed start vectors make the sketch the same on every run; each axis gets a
            // different phase, so the second start vector is not parallel to the first.
            v[i] = std::cos(static_cast<double>(i + 1) * (axis + 1.3));
        }
        double eigenvalue = 0;
        for (int round = 0; round < 300; ++round) {
            // Removing the component along the first axis (deflation) lets the second power
            // iteration converge to the next eigenvector.
            for (const std::vector<double>& earlier : axes) {
                double dot = 0;
                for (std::size_t i = 0; i < size; ++i) {
                    dot += v[i] * earlier[i];
                }
                for (std::size_t i = 0; i < size; ++i) {
                    v[i] -= dot * earlier[i];
                }
            }
            double norm = 0;
            for (const double value : v) {
                norm += value * value;
            }
            norm = std::sqrt(norm);
            // A vector that vanishes, for example because b is all zero, stops the iteration; it
            // is set to zeros below.
            if (norm < 1e-12) {
                break;
            }
            std::vector<double> next(size, 0);
            for (std::size_t i = 0; i < size; ++i) {
                for (std::size_t j = 0; j < size; ++j) {
                    // next = B v / |v|, so the eigenvalue below is the Rayleigh quotient v·Bv /
                    // |v|^2.
                    next[i] += b[i][j] * v[j] / norm;
                }
            }
            eigenvalue = 0;
            for (std::size_t i = 0; i < size; ++i) {
                eigenvalue += next[i] * v[i] / norm;
            }
            v = next;
        }
        double norm = 0;
        for (const double value : v) {
            norm += value * value;
        }
        norm = std::sqrt(norm);
        for (double& value : v) {
            value = norm < 1e-12 ? 0 : value / norm;
        }
        axes.push_back(v);
        std::vector<double>& place = axis == 0 ? layout.x : layout.y;
        for (std::size_t i = 0; i < size; ++i) {
            // A small fixed offset keeps nodes of equal distances off one spot.
            place[i + 1] = v[i] * std::sqrt(std::max(eigenvalue, 0.0)) +
                           0.05 * (axis == 0 ? std::sin(2 * pi * static_cast<double>(i) / size)
                                             : std::cos(2 * pi * static_cast<double>(i) / size));
        }
    }
    // Stress majorization, node by node: each pair pulled towards its distance in arcs, the
    // near pairs more strongly (weight 1 / distance squared).
    for (int sweep = 0; sweep < 500; ++sweep) {
        // Gauss-Seidel order: a node moved in this sweep is used at once by the nodes after it.
        for (std::size_t i = 0; i < size; ++i) {
            double sum_x = 0;
            double sum_y = 0;
            double weights = 0;
            for (std::size_t j = 0; j < size; ++j) {
                if (j == i) {
                    continue;
                }
                const double dx = layout.x[i + 1] - layout.x[j + 1];
                const double dy = layout.y[i + 1] - layout.y[j + 1];
                // The 1e-9 floor avoids dividing by zero when two nodes coincide; the pull from
                // that neighbour then points at its own position.
                const double now = std::max(std::hypot(dx, dy), 1e-9);
                // Off-diagonal distances are at least 1 (unreached pairs get longest + 1), so the
                // weight is finite.
                const double weight = 1 / (d[i][j] * d[i][j]);
                // Each neighbour j proposes the point at distance d[i][j] from j, in the current
                // direction from j to i. With j at x = 0, i at x = 3 and d = 1, the proposal is x
                // = 1. Node i moves to the weighted mean of the proposals.
                sum_x += weight * (layout.x[j + 1] + d[i][j] * dx / now);
                sum_y += weight * (layout.y[j + 1] + d[i][j] * dy / now);
                weights += weight;
            }
            // weights is zero only when there is a single node, which then keeps its place.
            if (weights > 0) {
                layout.x[i + 1] = sum_x / weights;
                layout.y[i + 1] = sum_y / weights;
            }
        }
    }
    if (size > 0) {
        // The bounding-box middle moves to the origin; the flips below depend on node 1's side of
        // it.
        const auto [min_x, max_x] = std::minmax_element(layout.x.begin() + 1, layout.x.end());
        const auto [min_y, max_y] = std::minmax_element(layout.y.begin() + 1, layout.y.end());
        const double middle_x = (*min_x + *max_x) / 2;
        const double middle_y = (*min_y + *max_y) / 2;
        // Mirrored so that node 1 stands towards the top left, where a reader starts.
        const double flip_x = layout.x[1] > middle_x ? -1 : 1;
        // y is taken to grow upwards, so node 1 below the middle is flipped up.
        const double flip_y = layout.y[1] < middle_y ? -1 : 1;
        for (std::size_t v = 1; v <= size; ++v) {
            layout.x[v] = flip_x * (layout.x[v] - middle_x);
            layout.y[v] = flip_y * (layout.y[v] - middle_y);
        }
    }
    return layout;
}

Layout read_coordinates(const std::string& path, std::int32_t n) {
    const auto buffer = open_text(path, "coordinates file");
    std::istream in(buffer.get());
    Layout layout;
    layout.kind = Layout::Kind::points;
    layout.origin = "the coordinates file " + printable(path);
    // n must not be negative here; seen marks the nodes that already have a line, so duplicates
    // are caught.
    layout.x.assign(static_cast<std::size_t>(n) + 1, 0);
    layout.y.assign(layout.x.size(), 0);
    std::vector<char> seen(layout.x.size(), 0);
    bool counted = false;
    std::int64_t line_number = 0;
    // fail always throws, so no line after a fail call runs for that input line.
    const auto fail = [&](const std::string& why) {
        throw InputError(printable(path) + ", line " + std::to_string(line_number) + ": " + why);
    };
    for (std::string line; std::getline(in, line);) {
        ++line_number;
        const std::vector<std::string> words = words_of(line);
        // Only the exact word "c" starts a comment; a word such as "cx" falls through to the
        // unknown-kind error.
        if (words.empty() || words[0] == "c") {
            continue;
        }
        if (words[0] == "p") {
            std::int64_t count = 0;
            // Exactly one problem line is allowed, it must come before any node line, and its
            // count must equal n.
            if (counted || words.size() != 5 || words[1] != "aux" || words[2] != "sp" ||
                words[3] != "co" || !read_integer(words[4], count)) {
                fail(counted ? "a second problem line"
                             : "the problem line is not \"p aux sp co N\"");
            }
            if (count != n) {
                fail("the file has coordinates for " + std::to_string(count) +
                     " nodes, the network has " + std::to_string(n));
            }
            counted = true;
            continue;
        }
        if (words[0] != "v") {
            fail("a line of unknown kind '" + printable(words[0]) + "'");
        }
        if (!counted) {
            fail("a node line before the problem line \"p aux sp co N\"");
        }
        if (words.size() != 4) {
            fail("a node line is \"v ID X Y\"");
        }
        std::int64_t id = 0;
        if (!read_integer(words[1], id)) {
            fail("bad node number '" + printable(words[1]) + "'");
        }
        // The range is checked before id is used as an index into seen and the vectors.
        if (id < 1 || id > n) {
            fail("unknown node " + std::to_string(id) + ": the network's nodes are 1.." +
                 std::to_string(n));
        }
        double x = 0;
        double y = 0;
        // Word 2 goes to x and word 3 to y.
        for (int i = 2; i < 4; ++i) {
            if (!read_number(words[i], i == 2 ? x : y)) {
                fail("bad number '" + printable(words[i]) + "' for node " + std::to_string(id));
            }
            if (std::abs(i == 2 ? x : y) > coordinate_bound) {
                fail("coordinate '" + printable(words[i]) + "' of node " + std::to_string(id) +
                     " is beyond +-1e15, the largest a drawing takes");
            }
        }
        const auto v = static_cast<std::size_t>(id);
        if (seen[v] != 0) {
            fail("node " + std::to_string(id) + " has coordinates twice");
        }
        seen[v] = 1;
        layout.x[v] = x;
        layout.y[v] = y;
    }
    // The buffer's error is checked before the completeness checks, so a read failure is reported
    // as itself rather than as missing nodes.
    if (!buffer->error().empty()) {
        throw InputError(printable(path) + ": " + buffer->error());
    }
    if (!counted) {
        throw InputError(printable(path) + ": no problem line \"p aux sp co N\"");
    }
    // Every node 1..n needs a line; the lowest missing node is the one reported.
    for (std::int32_t v = 1; v <= n; ++v) {
        if (seen[static_cast<std::size_t>(v)] == 0) {
            throw InputError(printable(path) + ": node " + std::to_string(v) +
                             " has no coordinates");
        }
    }
    return layout;
}

Layout grid_layout(const std::string& network_path, std::int32_t n) {
    // A default Layout is returned whenever the network is not a recognised grid.
    Layout layout;
    std::unique_ptr<io::InflatingBuffer> buffer;
    try {
        buffer = open_text(network_path, "network file");
    } catch (const InputError&) {
        return layout;  // the network was read already; nothing to add
    }
    std::istream in(buffer.get());
    std::int64_t rows = 0;
    std::int64_t cols = 0;
    // Only header lines before the first line starting with 'p' are scanned, and the first
    // matching made-by line ends the scan.
    for (std::string line; std::getline(in, line) && (line.empty() || line[0] != 'p');) {
        const std::vector<std::string> words = words_of(line);
        if (words.size() < 8 || words[0] != "c" || words[1] != "made" || words[2] != "by:" ||
            words[3] != "apsp-gen" || words[4] != "grid") {
            continue;
        }
        for (std::size_t i = 5; i + 1 < words.size(); ++i) {
            if (words[i] == "--rows") {
                // A later --rows overrides an earlier one. A number that fails to parse leaves the
                // value unchanged (from_chars does not write on failure), so it stays 0 or its
                // earlier value.
                read_integer(words[i + 1], rows);
            } else if (words[i] == "--cols") {
                read_integer(words[i + 1], cols);
            }
        }
        break;
    }
    // Checking rows and cols against n before multiplying keeps the product within int64. The
    // product must be exactly n, as with 3 rows and 4 columns for 12 nodes.
    if (rows < 1 || cols < 1 || rows > n || cols > n || rows * cols != n) {
        return layout;
    }
    layout.kind = Layout::Kind::grid;
    layout.rows = static_cast<std::int32_t>(rows);
    layout.cols = static_cast<std::int32_t>(cols);
    layout.origin = "the grid's made-by line (" + std::to_string(rows) + " rows, " +
                    std::to_string(cols) + " columns)";
    layout.x.assign(static_cast<std::size_t>(n) + 1, 0);
    layout.y.assign(layout.x.size(), 0);
    for (std::int32_t v = 1; v <= n; ++v) {
        // Nodes are numbered along rows from 1: with 4 columns, node 5 is at column 1, row 2.
        layout.x[static_cast<std::size_t>(v)] = (v - 1) % layout.cols + 1;
        layout.y[static_cast<std::size_t>(v)] = (v - 1) / layout.cols + 1;
    }
    return layout;
}

double longitude_scale(const Layout& layout) {
    // Grids, and point layouts with no nodes, are never scaled.
    if (layout.kind != Layout::Kind::points || layout.x.size() < 2) {
        return 1;
    }
    const auto [min_x, max_x] = std::minmax_element(layout.x.begin() + 1, layout.x.end());
    const auto [min_y, max_y] = std::minmax_element(layout.y.begin() + 1, layout.y.end());
    // Looks like degrees: inside the longitude and latitude ranges and less than 10 degrees across
    // either way. Unit 1e6 tests the same for millionths of a degree.
    const auto geographic = [&](double unit) {
        return *min_x >= -180 * unit && *max_x <= 180 * unit && *min_y >= -90 * unit &&
               *max_y <= 90 * unit && *max_x - *min_x < 10 * unit && *max_y - *min_y < 10 * unit;
    };
    const double unit = geographic(1) ? 1 : geographic(1e6) ? 1e6 : 0;
    if (unit == 0) {
        return 1;
    }
    // The cosine of the middle latitude; at 60 degrees the scale is 0.5, so a degree of longitude
    // is drawn half as wide as a degree of latitude.
    const double scale = std::cos((*min_y + *max_y) / 2 / unit * pi / 180);
    // Within about 8 degrees of the equator the cosine exceeds 0.99 and x is left alone.
    return scale < 0.99 ? scale : 1;
}

Layout drawn_layout(const Layout& layout) {
    // The copy is what gets drawn; the given layout keeps its own coordinates, and slot 0 is
    // scaled too.
    Layout drawn = layout;
    const double scale = longitude_scale(layout);
    for (double& x : drawn.x) {
        x *= scale;
    }
    return drawn;
}

}  // namespace apsp::compare::explain
