/*
 * Turns a GeoJSON FeatureCollection of road lines into a weighted directed network with one
 * coordinate per node. read_document parses the whole file, and collect_ways keeps the LineStrings
 * of the chosen highway classes, interning their points by exact value. import_geojson then makes
 * nodes of way ends and shared points, and arcs_of joins consecutive nodes along each way with
 * arcs weighed by length or travel time. With the largest-component option, strong_components
 * finds the biggest strongly connected component, whose nodes are renumbered 1..n in their old
 * order. The other public functions describe an import as comment lines, a coordinates file and a
 * one-line summary.
 */
#include "tools/gen/import.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <unordered_map>

#include "tools/gzip_input.h"

namespace apsp::gen {

namespace {

using nlohmann::json;

// Being [[noreturn]] lets callers such as read_document end a branch with fail and no return
// value.
[[noreturn]] void fail(const std::string& message) {
    throw std::runtime_error(message);
}

// Text from the file or the command line, safe to put on one line of output.
std::string printable(const std::string& text, std::size_t limit = 200) {
    // Cuts to limit bytes first, then replaces each control byte and DEL with '?', so a name can't
    // break the output line; a limit of npos keeps the whole text.
    std::string shown;
    for (const char c : text.substr(0, limit)) {
        const auto byte = static_cast<unsigned char>(c);
        shown += byte < 0x20 || byte == 0x7f ? '?' : c;
    }
    return shown;
}

// Mean earth radius in metres; every length, weight and the summary's kilometres scale with it.
constexpr double earth_radius_m = 6371008.8;
constexpr double pi = 3.14159265358979323846;

// Great-circle distance in metres between two points given in degrees. Rounding can push sqrt(a) a
// hair above 1 for nearly antipodal points, and the min keeps asin from giving NaN.
double haversine_m(double lon1, double lat1, double lon2, double lat2) {
    const double radians = pi / 180;
    const double dlat = (lat2 - lat1) * radians;
    const double dlon = (lon2 - lon1) * radians;
    const double s = std::sin(dlat / 2);
    const double t = std::sin(dlon / 2);
    const double a = s * s + std::cos(lat1 * radians) * std::cos(lat2 * radians) * t * t;
    return 2 * earth_radius_m * std::asin(std::min(1.0, std::sqrt(a)));
}

struct SpeedEntry {
    const char* highway_class;
    int kmh;
};

// The speeds of the time metric, km/h; every other class: 5 (walking).
constexpr SpeedEntry speeds[] = {
    {"motorway", 110},     {"motorway_link", 60}, {"trunk", 90},        {"trunk_link", 50},
    {"primary", 70},       {"primary_link", 50},  {"secondary", 60},    {"secondary_link", 40},
    {"tertiary", 50},      {"tertiary_link", 40}, {"unclassified", 40}, {"residential", 30},
    {"living_street", 10}, {"service", 20},       {"road", 30},         {"track", 20},
    {"cycleway", 15},
};
// Also the speed of a way with no highway class at all.
constexpr int other_speed_kmh = 5;

// The classes a --highway value chooses; empty means every LineString.
std::vector<std::string> chosen_classes(const std::string& highway) {
    // The empty list stands for no filter in collect_ways.
    if (highway == "all") {
        return {};
    }
    std::vector<std::string> classes;
    std::istringstream list(highway);
    // Each comma-separated name is checked on its own; "drivable" expands in place, and duplicates
    // are kept, which only lengthens the scan in collect_ways.
    for (std::string name; std::getline(list, name, ',');) {
        if (name == "drivable") {
            const auto& drivable = drivable_classes();
            classes.insert(classes.end(), drivable.begin(), drivable.end());
            continue;
        }
        // An empty name, from ",a" or "a,,b", fails here, since a word needs at least one
        // character.
        const bool word = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == ':';
        });
        if (!word) {
            throw std::invalid_argument("--highway: '" + printable(name) +
                                        "' is not a class name (all, drivable, or names such "
                                        "as residential,service separated by commas)");
        }
        classes.push_back(name);
    }
    // getline yields no empty token after a trailing comma, so "a," passes the loop and is refused
    // here; an empty --highway yields no token and also lands here.
    if (classes.empty() || highway.ends_with(",")) {
        throw std::invalid_argument("--highway: '" + printable(highway) +
                                    "' names no class (all, drivable, or names separated by "
                                    "commas)");
    }
    return classes;
}

enum class Direction { both, forward, backward };

// The strings yes, 1 and true, the boolean true and the integer 1 give forward; "-1" and -1 give
// backward; anything else, including "no", false, another type or no oneway at all, gives both.
Direction direction_of(const json& properties) {
    const auto found = properties.find("oneway");
    if (found == properties.end()) {
        return Direction::both;
    }
    const json& value = *found;
    if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        if (text == "yes" || text == "1" || text == "true") {
            return Direction::forward;
        }
        if (text == "-1") {
            return Direction::backward;
        }
    } else if (value.is_boolean()) {
        return value.get<bool>() ? Direction::forward : Direction::both;
    } else if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        return number == 1    ? Direction::forward
               : number == -1 ? Direction::backward
                              : Direction::both;
    }
    return Direction::both;
}

// A missing or non-string highway gives the empty class, which no named list can hold, so such a
// way is kept only with --highway all, at walking speed.
std::string class_of(const json& properties) {
    const auto found = properties.find("highway");
    return found != properties.end() && found->is_string() ? found->get<std::string>()
                                                           : std::string();
}

// A point, the same when both numbers are the same (-0 is 0).
struct PointKey {
    // The raw bits of each double, so keys are equal only when the numbers are exactly equal.
    std::uint64_t lon = 0;
    std::uint64_t lat = 0;
    bool operator==(const PointKey&) const = default;
};

struct PointKeyHash {
    std::size_t operator()(const PointKey& k) const {
        // Scrambles the longitude's bits before mixing in the latitude, so equal longitude and
        // latitude do not cancel as a plain xor would.
        return std::hash<std::uint64_t>()(k.lon * 0x9e3779b97f4a7c15ULL ^ k.lat);
    }
};

PointKey key_of(double lon, double lat) {
    PointKey key;
    // Adding 0.0 turns -0.0 into +0.0 and leaves every other value as it is, so both zeros share
    // one bit pattern; NaN cannot arrive, as position_of refuses it.
    lon += 0.0;
    lat += 0.0;
    std::memcpy(&key.lon, &lon, sizeof lon);
    std::memcpy(&key.lat, &lat, sizeof lat);
    return key;
}

struct Way {
    std::size_t first = 0;  // into the flat list of the ways' points
    // Points after immediate repeats are dropped; at least 2 for every way kept.
    std::size_t count = 0;
    Direction direction = Direction::both;
    int kmh = other_speed_kmh;
};

// The kept ways and their points, interned in order of first occurrence.
struct Ways {
    // lon and lat are indexed by a point's number, the value stored in index.
    std::vector<double> lon;
    std::vector<double> lat;
    std::vector<std::int32_t> occurrences;  // per point, among the kept ways
    std::vector<std::int32_t> points;       // of every way, one after the other
    std::vector<Way> ways;
    // Maps a point's exact bits to its number, its position in lon and lat.
    std::unordered_map<PointKey, std::int32_t, PointKeyHash> index;
};

// The GeoJSON document of `input`, plain or gzip-compressed.
json read_document(const std::string& input) {
    // The input is opened inside try so an open failure becomes a one-line error with errno's
    // reason.
    std::unique_ptr<io::NetworkInput> in;
    try {
        in = std::make_unique<io::NetworkInput>(input);
    } catch (const std::exception&) {
        fail("cannot read '" + printable(input) + "': " + std::strerror(errno));
    }
    // A gzip stream cut short can look to the parser like JSON ending early, so any gzip error is
    // reported instead of the parse error; it is also checked after a parse that succeeds.
    const auto cut_short = [&] {
        if (!in->buffer.error().empty()) {
            fail("'" + printable(input) +
                 "' is a gzip file cut short or corrupt: " + printable(in->buffer.error()));
        }
    };
    try {
        json document = json::parse(std::istreambuf_iterator<char>(in->stream),
                                    std::istreambuf_iterator<char>());
        cut_short();
        return document;
    } catch (const json::parse_error& e) {
        cut_short();
        // The library's text starts with its own tag in brackets.
        std::string why = e.what();
        // Drops everything up to "] ", so "[json.exception.parse_error.101] parse error at ..."
        // becomes "parse error at ...".
        const std::size_t tag_end = why.find("] ");
        if (tag_end != std::string::npos) {
            why = why.substr(tag_end + 2);
        }
        fail("'" + printable(input) + "' is not valid JSON: " + printable(why));
    } catch (const json::out_of_range& e) {
        // A number beyond a double's range ("1e400"): the library names it in quotes.
        const std::string why = e.what();
        // Takes the text between the first and last single quote; without two quotes the number
        // shows empty.
        const std::size_t open = why.find('\'');
        const std::size_t close = why.rfind('\'');
        const std::string number =
            open != std::string::npos && close > open ? why.substr(open + 1, close - open - 1) : "";
        fail("'" + printable(input) + "' holds the number " + printable(number) +
             ", beyond the range of a coordinate");
    }
}

// The position's longitude and latitude; refused unless it is an array of two or three numbers
// in range.
std::pair<double, double> position_of(const json& position, std::size_t feature) {
    // feature counts from 0; messages count from 1.
    const std::string where = "feature " + std::to_string(feature + 1) + ": ";
    // A third number, an altitude, is allowed and ignored.
    if (!position.is_array() || position.size() < 2 || position.size() > 3 ||
        !std::all_of(position.begin(), position.end(),
                     [](const json& v) { return v.is_number(); })) {
        fail(where + "a LineString position is not an array of two or three numbers");
    }
    const double lon = position[0].get<double>();
    const double lat = position[1].get<double>();
    if (!std::isfinite(lon) || !std::isfinite(lat) || lon < -180 || lon > 180 || lat < -90 ||
        lat > 90) {
        // %.7g keeps each number short, well within the 96 bytes.
        char shown[96];
        std::snprintf(shown, sizeof shown, "(%.7g, %.7g)", lon, lat);
        fail(where + "coordinates " + shown +
             " out of range (longitude -180..180, latitude -90..90)");
    }
    return {lon, lat};
}

Ways collect_ways(const json& document, const std::string& input,
                  const std::vector<std::string>& classes, ImportedNetwork& imported) {
    // value returns a null json when "type" is missing, which never equals "FeatureCollection".
    if (!document.is_object() || document.value("type", json()) != "FeatureCollection" ||
        !document.contains("features") || !document["features"].is_array()) {
        fail("'" + printable(input) +
             "' is not a GeoJSON FeatureCollection (an object with \"type\": "
             "\"FeatureCollection\" and an array \"features\")");
    }
    // Kept only when a string, cut to 64 printable bytes, for the source comment line.
    if (const auto stamp = document.find("timestamp");
        stamp != document.end() && stamp->is_string()) {
        imported.timestamp = printable(stamp->get<std::string>(), 64);
    }
    Ways kept;
    const json& features = document["features"];
    for (std::size_t f = 0; f < features.size(); ++f) {
        const json& feature = features[f];
        // Every feature counts, whatever its shape or class, for the summary.
        ++imported.features;
        if (!feature.is_object()) {
            fail("feature " + std::to_string(f + 1) + " is not a GeoJSON Feature (an object)");
        }
        const auto geometry = feature.find("geometry");
        // type stays empty when geometry is missing or not an object, and such a feature counts as
        // another shape.
        std::string type;
        if (geometry != feature.end() && geometry->is_object()) {
            const auto named = geometry->find("type");
            type = named != geometry->end() && named->is_string() ? named->get<std::string>() : "";
        }
        if (type == "Polygon" || type == "MultiPolygon") {
            ++imported.polygons;
            continue;
        }
        if (type != "LineString") {
            ++imported.other_shapes;
            continue;
        }
        const auto coordinates = geometry->find("coordinates");
        if (coordinates == geometry->end() || !coordinates->is_array() || coordinates->size() < 2) {
            fail("feature " + std::to_string(f + 1) +
                 ": a LineString needs an array of at least two positions");
        }
        std::vector<std::pair<double, double>> line;
        line.reserve(coordinates->size());
        // Positions are checked before the class filter, so a bad position fails the import even
        // in a way that would be skipped.
        for (const json& position : *coordinates) {
            line.push_back(position_of(position, f));
        }
        // A static empty object gives features without properties something to bind to, so they
        // read as having no class and no oneway.
        static const json no_properties = json::object();
        const auto found = feature.find("properties");
        const json& properties =
            found != feature.end() && found->is_object() ? *found : no_properties;
        const std::string highway_class = class_of(properties);
        if (!classes.empty() &&
            std::find(classes.begin(), classes.end(), highway_class) == classes.end()) {
            continue;
        }
        Way way;
        way.first = kept.points.size();
        way.direction = direction_of(properties);
        way.kmh = highway_speed_kmh(highway_class);
        for (const auto& [lon, lat] : line) {
            // A new point takes the next number, lon.size(); try_emplace leaves an existing
            // point's number as it is.
            const auto [at, added] = kept.index.try_emplace(
                key_of(lon, lat), static_cast<std::int32_t>(kept.lon.size()));
            if (added) {
                kept.lon.push_back(lon);
                kept.lat.push_back(lat);
                kept.occurrences.push_back(0);
            }
            // A point repeated at once adds no length and no junction.
            if (kept.points.size() > way.first && kept.points.back() == at->second) {
                continue;
            }
            kept.points.push_back(at->second);
            ++kept.occurrences[static_cast<std::size_t>(at->second)];
        }
        way.count = kept.points.size() - way.first;
        // A line whose positions are all one point leaves a single entry, removed so points stays
        // the concatenation of kept ways only.
        if (way.count < 2) {
            kept.points.resize(way.first);  // one point, no road
            continue;
        }
        // Sums every segment of the way, whether or not its ends become nodes; only the summary
        // uses this length.
        for (std::size_t i = way.first + 1; i < kept.points.size(); ++i) {
            const auto a = static_cast<std::size_t>(kept.points[i - 1]);
            const auto b = static_cast<std::size_t>(kept.points[i]);
            imported.metres += haversine_m(kept.lon[a], kept.lat[a], kept.lon[b], kept.lat[b]);
        }
        kept.ways.push_back(way);
        ++imported.ways;
    }
    return kept;
}

std::int32_t weight_of(double metres, int kmh, ImportMetric metric) {
    // Time is in seconds: metres divided by kmh / 3.6 metres per second, so 100 m at 30 km/h gives
    // 100 * 3.6 / 30 = 12. The floor of 1 keeps a 0.3 m road from weighing 0.
    const double value = metric == ImportMetric::distance ? metres : metres * 3.6 / kmh;
    const double rounded = std::max(1.0, std::round(value));
    if (rounded > INT32_MAX) {
        fail("a road of " + std::to_string(std::llround(metres)) +
             " m without a junction weighs more than 2147483647");
    }
    return static_cast<std::int32_t>(rounded);
}

// The arcs between the nodes (numbered 1.. in point order), lightest of parallel ones,
// ordered by tail and head.
std::vector<Arc> arcs_of(const Ways& kept, const std::vector<std::int32_t>& node_of,
                         ImportMetric metric) {
    std::vector<Arc> arcs;
    for (const Way& way : kept.ways) {
        // A way's first and last points are always nodes, so from starts nonzero and the way's
        // final stretch always closes an arc.
        std::int32_t from = node_of[static_cast<std::size_t>(kept.points[way.first])];
        // Length since the last node; points that are not nodes (node_of 0) fold their segments
        // into the next arc.
        double metres = 0;
        for (std::size_t i = way.first + 1; i < way.first + way.count; ++i) {
            const auto a = static_cast<std::size_t>(kept.points[i - 1]);
            const auto b = static_cast<std::size_t>(kept.points[i]);
            metres += haversine_m(kept.lon[a], kept.lat[a], kept.lon[b], kept.lat[b]);
            const std::int32_t to = node_of[b];
            if (to == 0) {
                continue;  // folded into the arc
            }
            // A stretch that returns to the node it left, a loop with no junction in between,
            // makes no arc, and its length is dropped.
            if (to != from) {
                const std::int32_t weight = weight_of(metres, way.kmh, metric);
                // forward and both give an arc in drawing order, backward and both the reverse,
                // with the same weight.
                if (way.direction != Direction::backward) {
                    arcs.push_back({from, to, weight});
                }
                if (way.direction != Direction::forward) {
                    arcs.push_back({to, from, weight});
                }
            }
            from = to;
            metres = 0;
        }
    }
    // Weight sorts last, so the lightest of parallel arcs comes first and unique keeps it:
    // (2,5,40) and (2,5,12) leave (2,5,12). The tail order is what strong_components needs.
    std::sort(arcs.begin(), arcs.end(), [](const Arc& x, const Arc& y) {
        return std::tie(x.tail, x.head, x.weight) < std::tie(y.tail, y.head, y.weight);
    });
    arcs.erase(std::unique(
                   arcs.begin(), arcs.end(),
                   [](const Arc& x, const Arc& y) { return x.tail == y.tail && x.head == y.head; }),
               arcs.end());
    return arcs;
}

// The strongly connected component of every node 1..n (Tarjan's algorithm without recursion);
// component[v] numbers them from 0.
std::vector<std::int32_t> strong_components(std::int32_t n, const std::vector<Arc>& arcs) {
    // Nodes are numbered from 1, so index 0 is unused.
    const auto size = static_cast<std::size_t>(n) + 1;
    // Counting sort offsets: after the prefix sum node v's arcs are arcs[first[v]..first[v+1]).
    // Tails 1,1,3 with n 3 give first = [0,0,2,2,3]: node 1 has arcs 0..2, node 2 none, node 3 arc
    // 2.
    std::vector<std::size_t> first(size + 1, 0);  // arcs are ordered by tail
    for (const Arc& arc : arcs) {
        ++first[static_cast<std::size_t>(arc.tail) + 1];
    }
    for (std::size_t v = 1; v < first.size(); ++v) {
        first[v] += first[v - 1];
    }
    std::vector<std::int32_t> component(size, -1);
    std::vector<std::int32_t> order(size, 0);  // discovery order, 0: not yet seen
    std::vector<std::int32_t> low(size, 0);
    // The next arc to try from each node, so a node resumes where it stopped when the search comes
    // back to it.
    std::vector<std::size_t> next_arc(size, 0);
    // stack is Tarjan's stack of nodes seen but not yet placed in a component; path is the
    // depth-first path standing in for the call stack.
    std::vector<std::int32_t> stack;
    std::vector<std::int32_t> path;
    std::int32_t seen = 0;
    std::int32_t components = 0;
    for (std::int32_t root = 1; root <= n; ++root) {
        if (order[static_cast<std::size_t>(root)] != 0) {
            continue;
        }
        path.push_back(root);
        while (!path.empty()) {
            const auto v = static_cast<std::size_t>(path.back());
            if (order[v] == 0) {
                order[v] = low[v] = ++seen;
                next_arc[v] = first[v];
                stack.push_back(static_cast<std::int32_t>(v));
            }
            if (next_arc[v] < first[v + 1]) {
                const auto w = static_cast<std::size_t>(arcs[next_arc[v]++].head);
                if (order[w] == 0) {
                    path.push_back(static_cast<std::int32_t>(w));
                } else if (component[w] < 0) {
                    low[v] = std::min(low[v], order[w]);
                }
                continue;
            }
            // All arcs tried: the node finishes and passes its low value to its parent, as a
            // returning call would.
            path.pop_back();
            if (!path.empty()) {
                const auto parent = static_cast<std::size_t>(path.back());
                low[parent] = std::min(low[parent], low[v]);
            }
            // A node whose low equals its own order roots a component: the stack down to and
            // including it forms that component.
            if (low[v] == order[v]) {
                std::int32_t w = 0;
                do {
                    w = stack.back();
                    stack.pop_back();
                    component[static_cast<std::size_t>(w)] = components;
                } while (static_cast<std::size_t>(w) != v);
                ++components;
            }
        }
    }
    return component;
}

}  // namespace

const std::vector<std::string>& drivable_classes() {
    static const std::vector<std::string> classes = {
        "motorway",     "motorway_link", "trunk",          "trunk_link",  "primary",
        "primary_link", "secondary",     "secondary_link", "tertiary",    "tertiary_link",
        "residential",  "service",       "living_street",  "unclassified"};
    return classes;
}

// Linear scan of the speed table; an empty or unknown class gives 5 km/h.
int highway_speed_kmh(const std::string& highway_class) {
    for (const SpeedEntry& entry : speeds) {
        if (highway_class == entry.highway_class) {
            return entry.kmh;
        }
    }
    return other_speed_kmh;
}

// Gives "motorway 110, motorway_link 60, ..., cycleway 15, any other class 5".
std::string speed_table_text() {
    std::string text;
    for (const SpeedEntry& entry : speeds) {
        text += std::string(entry.highway_class) + " " + std::to_string(entry.kmh) + ", ";
    }
    return text + "any other class " + std::to_string(other_speed_kmh);
}

ImportedNetwork import_geojson(const ImportOptions& o) {
    // The classes are checked before the file is read, so a bad --highway fails at once.
    const std::vector<std::string> classes = chosen_classes(o.highway);
    ImportedNetwork imported;
    Ways kept;
    {
        // The parsed document lives only in this block, so it is freed before nodes and arcs are
        // built.
        const json document = read_document(o.input);
        kept = collect_ways(document, o.input, classes, imported);
    }

    // Nodes: the ends of every way and every point more than one way (or one way twice)
    // passes, numbered in point order.
    std::vector<bool> is_node(kept.lon.size(), o.keep_points);
    for (const Way& way : kept.ways) {
        is_node[static_cast<std::size_t>(kept.points[way.first])] = true;
        is_node[static_cast<std::size_t>(kept.points[way.first + way.count - 1])] = true;
    }
    std::vector<std::int32_t> node_of(kept.lon.size(), 0);
    std::int32_t n = 0;
    for (std::size_t p = 0; p < kept.lon.size(); ++p) {
        // More than one occurrence means a point shared by two ways or passed twice by one; nodes
        // are numbered 1.. in point number order.
        if (is_node[p] || kept.occurrences[p] > 1) {
            if (n == INT32_MAX) {
                fail("more than 2147483647 nodes");
            }
            node_of[p] = ++n;
        }
    }
    std::vector<Arc> arcs = arcs_of(kept, node_of, o.metric);
    // Counted before the component filter, for the summary.
    imported.all_nodes = n;

    // The nodes that stay and their new numbers, in the same order.
    std::vector<std::int32_t> renumbered(static_cast<std::size_t>(n) + 1, 0);
    // With no arc at all the filter is skipped; the empty check below then fails anyway.
    if (o.component == ImportComponent::largest && !arcs.empty()) {
        const std::vector<std::int32_t> component = strong_components(n, arcs);
        // There are at most n components, so n counters suffice.
        std::vector<std::int32_t> size(static_cast<std::size_t>(n), 0);
        for (std::int32_t v = 1; v <= n; ++v) {
            ++size[static_cast<std::size_t>(component[static_cast<std::size_t>(v)])];
        }
        // The largest; of equal ones, the one holding the lowest-numbered node.
        std::int32_t best = component[1];
        // Strict > keeps the first of equal sizes met in node order.
        for (std::int32_t v = 1; v <= n; ++v) {
            const std::int32_t c = component[static_cast<std::size_t>(v)];
            if (size[static_cast<std::size_t>(c)] > size[static_cast<std::size_t>(best)]) {
                best = c;
            }
        }
        std::int32_t kept_nodes = 0;
        for (std::int32_t v = 1; v <= n; ++v) {
            if (component[static_cast<std::size_t>(v)] == best) {
                renumbered[static_cast<std::size_t>(v)] = ++kept_nodes;
            }
        }
    } else {
        for (std::int32_t v = 1; v <= n; ++v) {
            renumbered[static_cast<std::size_t>(v)] = v;
        }
    }

    GeneratedNetwork& network = imported.network;
    for (const Arc& arc : arcs) {
        const std::int32_t tail = renumbered[static_cast<std::size_t>(arc.tail)];
        const std::int32_t head = renumbered[static_cast<std::size_t>(arc.head)];
        // Arcs with a dropped end are left out.
        if (tail != 0 && head != 0) {
            network.arcs.push_back({tail, head, arc.weight});
        }
    }
    if (network.arcs.empty()) {
        fail("no road in '" + printable(o.input) + "' gives an arc (--highway " +
             printable(o.highway) + ": " + std::to_string(imported.ways) + " ways of " +
             std::to_string(imported.features) + " features)");
    }
    // Point order is node order and renumbering keeps it, so the k-th coordinate pushed is node
    // k's.
    for (std::size_t p = 0; p < kept.lon.size(); ++p) {
        const std::int32_t v =
            node_of[p] == 0 ? 0 : renumbered[static_cast<std::size_t>(node_of[p])];
        if (v != 0) {
            // Millionths of a degree: 13.405 becomes 13405000; 180 * 1e6 fits an int32.
            imported.longitude.push_back(static_cast<std::int32_t>(std::lround(kept.lon[p] * 1e6)));
            imported.latitude.push_back(static_cast<std::int32_t>(std::lround(kept.lat[p] * 1e6)));
        }
    }
    // Counts only the nodes kept; with --component all this equals all_nodes.
    network.n = static_cast<std::int32_t>(imported.longitude.size());
    return imported;
}

std::string describe_import(const ImportOptions& o) {
    // npos keeps whole texts, with control bytes replaced, so the line repeats the command in
    // full.
    return "apsp-gen import " + printable(o.input, std::string::npos) + " --highway " +
           printable(o.highway, std::string::npos) + " --metric " +
           (o.metric == ImportMetric::distance ? "distance" : "time") + " --component " +
           (o.component == ImportComponent::largest ? "largest" : "all") +
           (o.keep_points ? " --keep-points" : "");
}

std::vector<std::string> import_comments(const ImportOptions& o, const ImportedNetwork& imported) {
    std::string source = "source: " + printable(o.input, std::string::npos);
    // The timestamp, when the file had one, follows the file name in parentheses.
    if (!imported.timestamp.empty()) {
        source += " (" + imported.timestamp + ")";
    }
    source +=
        ", map data © OpenStreetMap contributors, available under the Open Database License "
        "(ODbL), openstreetmap.org/copyright";
    return {"made by: " + describe_import(o), source};
}

std::string import_coordinates_text(const ImportedNetwork& imported,
                                    const std::vector<std::string>& comments) {
    std::string text;
    for (const std::string& comment : comments) {
        text += "c " + comment + "\n";
    }
    // One "v" line per node: its number, then longitude and latitude in millionths of a degree.
    text += "p aux sp co " + std::to_string(imported.longitude.size()) + "\n";
    for (std::size_t v = 0; v < imported.longitude.size(); ++v) {
        text += "v " + std::to_string(v + 1) + " " + std::to_string(imported.longitude[v]) + " " +
                std::to_string(imported.latitude[v]) + "\n";
    }
    return text;
}

std::string import_summary(const ImportOptions& o, const ImportedNetwork& imported) {
    char length[32];
    // Kilometres with one decimal: 12345 m shows as 12.3.
    std::snprintf(length, sizeof length, "%.1f", imported.metres / 1000);
    std::string line = "apsp-gen import: " + std::to_string(imported.features) +
                       " features read, " + std::to_string(imported.polygons) + " polygons and " +
                       std::to_string(imported.other_shapes) + " other shapes skipped; " +
                       std::to_string(imported.ways) + " ways kept (--highway " +
                       printable(o.highway) + ", " + length + " km); " +
                       std::to_string(imported.network.n) + " nodes, " +
                       std::to_string(imported.network.arcs.size()) + " arcs";
    // all_nodes tells how many nodes there were before the component filter.
    if (o.component == ImportComponent::largest) {
        line += " in the largest strongly connected component (of " +
                std::to_string(imported.all_nodes) + " nodes in all)";
    }
    return line;
}

}  // namespace apsp::gen
