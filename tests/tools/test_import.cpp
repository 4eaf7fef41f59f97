// apsp-gen import: a GeoJSON road network in the problem/arc line format, and the files it
// refuses.
#include <gtest/gtest.h>
#include <zlib.h>

#include "tests/tools/tool_test_support.h"

namespace apsp::tool_tests {
namespace {

namespace fs = std::filesystem;

std::string line_string(const std::string& properties, const std::string& coordinates) {
    return R"({"type": "Feature", "properties": {)" + properties +
           R"(}, "geometry": {"type": "LineString", "coordinates": [)" + coordinates + "]}}";
}

// On the equator 0.001 degrees is 111.195 m. A (0,0), B (0.001,0) and C (0.002,0) lie on a
// two-way residential street; a one-way primary road goes from C through X (0.002,0.001),
// which no other drivable way touches, to D (0.001,0.001); a service road drawn from B to D
// is one-way against its drawing (oneway -1), so B, C and D make a loop. A footway from X to
// Y, a pedestrian square (Polygon), a street F-G on its own and a longer residential way
// from A to B through P (0.0005,0.0005) complete it.
const std::string fixture =
    R"({"type": "FeatureCollection", "timestamp": "2016-12-27T10:04:02Z", "features": [)" +
    line_string(R"("highway": "residential")", "[0, 0], [0.001, 0], [0.002, 0]") + ",\n" +
    line_string(R"("highway": "primary", "oneway": "yes")",
                "[0.002, 0], [0.002, 0.001], [0.001, 0.001]") +
    ",\n" + line_string(R"("highway": "service", "oneway": "-1")", "[0.001, 0], [0.001, 0.001]") +
    ",\n" +
    R"({"type": "Feature", "properties": {"highway": "pedestrian", "area": "yes"},
        "geometry": {"type": "Polygon", "coordinates":
        [[[0, 0], [0, -0.001], [-0.001, -0.001], [0, 0]]]}},)" +
    "\n" + line_string(R"("highway": "footway")", "[0.002, 0.001], [0.003, 0.001]") + ",\n" +
    line_string(R"("highway": "residential", "oneway": "no")", "[0.01, 0.01], [0.011, 0.01]") +
    ",\n" + line_string(R"("highway": "residential")", "[0, 0], [0.0005, 0.0005], [0.001, 0]") +
    "]}\n";

const std::string made_by =
    "c made by: apsp-gen import roads.geojson --highway drivable --metric distance --component "
    "largest\n";
const std::string source =
    "c source: roads.geojson (2016-12-27T10:04:02Z), map data © OpenStreetMap contributors, "
    "available under the Open Database License (ODbL), openstreetmap.org/copyright\n";

std::string body(const std::string& text) {
    std::string kept;
    for (const std::string& line : lines_of(text)) {
        if (!line.starts_with("c ")) {
            kept += line + "\n";
        }
    }
    return kept;
}

TEST(Import, FoldsInnerPointsFollowsOnewayAndKeepsTheLargestComponent) {
    TempDir dir;
    dir.write("roads.geojson", fixture);
    const auto result = run_tool(gen_exe, {"import", "roads.geojson"}, dir.path());
    ASSERT_EQ(result.exit_status, 0) << result.err;
    // A 1, B 2, C 3, D 4 in the order their points first occur; X folded into C->D (222 m);
    // D->B from the reversed service road; A->B through P (157 m) loses to the direct 111 m;
    // F-G is a component of its own.
    EXPECT_EQ(result.out, made_by + source +
                              "p sp 4 6\n"
                              "a 1 2 111\na 2 1 111\na 2 3 111\na 3 2 111\na 3 4 222\na 4 2 111\n");
    EXPECT_EQ(result.err,
              "apsp-gen import: 7 features read, 1 polygons and 0 other shapes skipped; 5 ways "
              "kept (--highway drivable, 0.8 km); 4 nodes, 6 arcs in the largest strongly "
              "connected component (of 6 nodes in all)\n");
}

TEST(Import, OptionsChooseClassesPointsComponentsAndMetric) {
    TempDir dir;
    dir.write("roads.geojson", fixture);
    const struct {
        std::vector<std::string> options;
        std::string expected;
    } cases[] = {
        // F 5 and G 6 stay, two-way ("oneway": "no").
        {{"--component", "all"},
         "p sp 6 8\na 1 2 111\na 2 1 111\na 2 3 111\na 3 2 111\na 3 4 222\na 4 2 111\n"
         "a 5 6 111\na 6 5 111\n"},
        // X (4) is a node; so is P (6, 79 m from A and from B), and A->B keeps 111.
        {{"--keep-points"},
         "p sp 6 11\na 1 2 111\na 1 6 79\na 2 1 111\na 2 3 111\na 2 6 79\na 3 2 111\na 3 4 111\n"
         "a 4 5 111\na 5 2 111\na 6 1 79\na 6 2 79\n"},
        // The footway meets the primary road at X, which becomes node 4; Y is 6.
        {{"--highway", "all"},
         "p sp 6 9\na 1 2 111\na 2 1 111\na 2 3 111\na 3 2 111\na 3 4 111\na 4 5 111\n"
         "a 4 6 111\na 5 2 111\na 6 4 111\n"},
        // Without the primary road only A, B, C are strongly connected (D can only be left).
        {{"--highway", "residential,service"},
         "p sp 3 4\na 1 2 111\na 2 1 111\na 2 3 111\na 3 2 111\n"},
        // Seconds: residential 30 km/h, primary 70, service 20.
        {{"--metric", "time"},
         "p sp 4 6\na 1 2 13\na 2 1 13\na 2 3 13\na 3 2 13\na 3 4 11\na 4 2 20\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"import", "roads.geojson"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        SCOPED_TRACE(c.options[0] + (c.options.size() > 1 ? " " + c.options[1] : ""));
        const auto result = run_tool(gen_exe, args, dir.path());
        ASSERT_EQ(result.exit_status, 0) << result.err;
        EXPECT_EQ(body(result.out), c.expected);
    }
}

TEST(Import, ReadsGzipCompressedInput) {
    TempDir dir;
    const fs::path packed = dir.path() / "roads.geojson.gz";
    gzFile out = gzopen(packed.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(gzwrite(out, fixture.data(), static_cast<unsigned>(fixture.size())),
              static_cast<int>(fixture.size()));
    ASSERT_EQ(gzclose(out), Z_OK);
    dir.write("roads.geojson", fixture);
    const auto plain = run_tool(gen_exe, {"import", "roads.geojson"}, dir.path());
    const auto unpacked = run_tool(gen_exe, {"import", "roads.geojson.gz"}, dir.path());
    ASSERT_EQ(unpacked.exit_status, 0) << unpacked.err;
    EXPECT_EQ(body(unpacked.out), body(plain.out));
}

TEST(Import, WritesTheNetworkAndItsCoordinatesTogether) {
    TempDir dir;
    dir.write("roads.geojson", fixture);
    const auto result =
        run_tool(gen_exe, {"import", "roads.geojson", "-o", "net.gr", "--coordinates", "net.co"},
                 dir.path());
    ASSERT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(body(read_file(dir.path() / "net.gr")),
              "p sp 4 6\na 1 2 111\na 2 1 111\na 2 3 111\na 3 2 111\na 3 4 222\na 4 2 111\n");
    EXPECT_EQ(read_file(dir.path() / "net.co"), made_by + source +
                                                    "p aux sp co 4\nv 1 0 0\nv 2 1000 0\n"
                                                    "v 3 2000 0\nv 4 1000 1000\n");
}

TEST(Import, RefusesBadInputWithOneLineAndNoFile) {
    TempDir dir;
    dir.write("roads.geojson", fixture);
    const auto collection = [](const std::string& features) {
        return R"({"type": "FeatureCollection", "features": [)" + features + "]}";
    };
    const struct {
        std::string input;  // written to in.geojson; empty: the fixture
        std::vector<std::string> options;
        const char* message;
    } cases[] = {
        {R"({"type": "FeatureCollection", "features": [)", {}, "is not valid JSON"},
        {"", {"--highway", "motorway"}, "gives an arc"},
        {collection(""), {}, "gives an arc"},
        {R"({"type": "Feature", "features": []})", {}, "is not a GeoJSON FeatureCollection"},
        {R"({"type": "FeatureCollection", "features": {}})",
         {},
         "is not a GeoJSON FeatureCollection"},
        {"[1, 2]", {}, "is not a GeoJSON FeatureCollection"},
        {collection("7"), {}, "feature 1 is not a GeoJSON Feature"},
        {collection(line_string("", "[0, 0], [200, 0]")), {}, "out of range"},
        {collection(line_string("", "[0, -91], [0, 0]")), {}, "out of range"},
        {collection(line_string("", R"([0, 0], ["1", 0])")), {}, "not an array of two or three"},
        {collection(line_string("", "[0, 0]")), {}, "at least two positions"},
        {"", {"--highway", "residential,"}, "names no class"},
        {"", {"--highway", "Main Street"}, "is not a class name"},
        {"", {"--coordinates", "out.gr"}, "name the same file"},
        {"", {"--coordinates", "missing/out.co"}, "cannot open 'missing/out.co'"},
        {collection(line_string("", "[1e400, 0], [0, 0]")),
         {},
         "holds the number 1e400, beyond the range of a coordinate"},
        {std::string("\x1f\x8b\x08\x00", 4), {}, "is a gzip file cut short or corrupt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message + (" " + c.input));
        const std::string input = c.input.empty() ? "roads.geojson" : "in.geojson";
        if (!c.input.empty()) {
            dir.write(input, c.input);
        }
        std::vector<std::string> args = {"import", input, "-o", "out.gr"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const auto result = run_tool(gen_exe, args, dir.path());
        EXPECT_EQ(result.exit_status, 2);
        EXPECT_EQ(lines_of(result.err).size(), 1u) << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_FALSE(fs::exists(dir.path() / "out.gr"));
    }
    // No temporary file is left behind: only the two inputs are there.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

}  // namespace
}  // namespace apsp::tool_tests
