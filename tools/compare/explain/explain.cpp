/*
 * Counts, for each chosen program, the work its search spends on every node of a network, then
 * writes the result into an output folder as work.csv, explain.md, gnuplot pictures and, with
 * --html, a page that plays one source's steps; with --trace it prints step tables instead and
 * writes nothing. run_explain picks write_explain or print_trace. Both read the network, resolve
 * --source, choose the programs and check memory before any counting starts. write_explain keeps
 * every file in memory and hands the whole set to write_set only at the end. OutputFolder deletes
 * folders it created unless keep() is called after a successful write, and any Interrupted ends
 * the run with exit code 130.
 */
#include "tools/compare/explain/explain.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <new>
#include <ostream>
#include <sstream>
#include <stdexcept>

#include "tools/atomic_file.h"
#include "tools/available_memory.h"
#include "tools/bounded_read.h"
#include "tools/compare/explain/counting.h"
#include "tools/compare/explain/layout.h"
#include "tools/compare/explain/page.h"
#include "tools/compare/explain/pictures.h"
#include "tools/compare/present/gnuplot.h"
#include "tools/compare/present/markup.h"
#include "tools/compare/run/process.h"
#include "tools/compare/text.h"

namespace apsp::compare::explain {

namespace fs = std::filesystem;

namespace {

// The output folder, created when needed and checked to take a file before any counting
// starts. Folders it had to create are removed again unless the run wrote its files (keep()):
// a refused run leaves no empty folder behind.
class OutputFolder {
  public:
    // Before creating anything, walks up from the folder to the highest ancestor that is missing
    // and remembers it in created_, so remove_created knows where to stop. Example: with /a
    // present, out = /a/b/c sets created_ to /a/b/c and then /a/b, and the loop stops at /a.
    explicit OutputFolder(const fs::path& folder) : path_(folder) {
        std::error_code ec;
        for (fs::path p = folder; !p.empty() && !fs::exists(p, ec); p = p.parent_path()) {
            created_ = p;
            // At the root, parent_path returns the path itself, so without this break a missing
            // root would keep the loop going forever.
            if (p == p.parent_path()) {
                break;
            }
        }
        // If the path names an existing non-folder, create_directories may report no error, so
        // is_directory is checked as well.
        fs::create_directories(folder, ec);
        if (ec || !fs::is_directory(folder)) {
            // A constructor that throws never runs the destructor, so folders created up to here
            // are removed explicitly.
            remove_created();
            throw std::runtime_error("cannot create the output folder '" +
                                     printable(folder.string()) + "'" +
                                     (ec ? ": " + ec.message() : std::string(": not a folder")));
        }
        // mkstemp overwrites the XXXXXX in place, and data() is writable. Creating a real file
        // proves the folder takes files, so a long count does not end in a failed write.
        std::string probe = (folder / ".write-test-XXXXXX").string();
        const int fd = mkstemp(probe.data());
        if (fd < 0) {
            remove_created();
            throw std::runtime_error("cannot write in the output folder '" +
                                     printable(folder.string()) + "'");
        }
        close(fd);
        // A leftover probe is not worth failing the run for, so an error from removing it goes
        // into ec and is ignored.
        fs::remove(probe, ec);
    }
    // Runs on every exit from write_explain after construction, including exceptions and the
    // interrupted returns. It removes nothing once keep() has cleared created_.
    ~OutputFolder() { remove_created(); }
    // A copy would share created_, and both destructors would try to remove the same folders.
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;

    const fs::path& path() const { return path_; }
    // Called only after write_set has written the set. Clearing created_ leaves the folders in
    // place.
    void keep() { created_.clear(); }

  private:
    // Only empty folders go: a folder someone filled meanwhile stays.
    void remove_created() {
        std::error_code ec;
        // Goes from the output folder upward. fs::remove deletes only an empty folder, so the walk
        // stops at the first folder that is not empty, or after removing the topmost one this run
        // created. Example: with created_ = /a/b and path_ = /a/b/c, it removes c, then b, and
        // stops.
        for (fs::path p = path_; !created_.empty(); p = p.parent_path()) {
            if (!fs::remove(p, ec) || p == created_) {
                break;
            }
        }
        // Makes a second call, such as the destructor after an explicit call, do nothing.
        created_.clear();
    }
    fs::path path_;
    fs::path created_;  // the topmost folder this run created; empty: none
};

// 0 for "all", else the node number; throws for a source outside 1..n.
std::int32_t source_node(const std::string& text, std::int32_t n) {
    // Source 0 is what count_work reads as every source 1..n.
    if (text == "all") {
        return 0;
    }
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    // from_chars takes an optional minus sign but no plus sign or spaces. The checks are ordered
    // so that "-3", "0" or a too-long number get the range message, while "12x" or "abc" get the
    // not-a-number message.
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec == std::errc::result_out_of_range ||
        (ec == std::errc() && ptr == end && (value < 1 || value > n))) {
        throw std::runtime_error("--source " + printable(text) + " is outside 1.." +
                                 std::to_string(n) + ", the network's nodes");
    }
    if (ec != std::errc() || ptr != end) {
        throw std::runtime_error("--source '" + printable(text) +
                                 "' is neither a node number nor 'all'");
    }
    // The value has been checked to lie in 1..n here, so it fits an int32.
    return static_cast<std::int32_t>(value);
}

// One program's totals and extremes.
struct Summary {
    std::string program;
    std::uint64_t scans = 0;
    std::uint64_t work = 0;
    std::int32_t busiest = 0;  // most scans; the lowest number among equals
    std::uint64_t busiest_scans = 0;
    // Node with the most counted work, with the lowest number winning among equals, as for
    // busiest.
    std::int32_t busiest_work_node = 0;
    std::uint64_t busiest_work = 0;
    // Nodes scanned at least once.
    std::int64_t scanned_nodes = 0;
    std::int64_t half_nodes = 0;  // fewest nodes that hold half of the scans
    std::uint64_t traced_steps = 0;
    std::uint64_t final_after = 0;  // the traced source's step of its last label change

    // The program's counter as a signed 32-bit number, i.e. work modulo 2^32. Example: work
    // 3,000,000,000 prints as -1,294,967,296.
    std::int32_t printed_counter() const {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(work));
    }
};

// A single pass adds up the totals and tracks both maxima. Because the comparison is a strict >,
// the lowest node number wins ties, and node 0 stays the busiest when every count is zero. Only
// non-zero scan counts go into the list used for half_nodes.
Summary summarise(const NodeCounts& c) {
    Summary s;
    s.program = c.program;
    std::vector<std::uint64_t> sorted;
    for (std::size_t v = 0; v < c.scans.size(); ++v) {
        s.scans += c.scans[v];
        s.work += c.work[v];
        if (c.scans[v] > s.busiest_scans) {
            s.busiest_scans = c.scans[v];
            s.busiest = static_cast<std::int32_t>(v);
        }
        if (c.work[v] > s.busiest_work) {
            s.busiest_work = c.work[v];
            s.busiest_work_node = static_cast<std::int32_t>(v);
        }
        if (c.scans[v] > 0) {
            ++s.scanned_nodes;
            sorted.push_back(c.scans[v]);
        }
    }
    // Reverse iterators make the sort descending, so the greedy count below takes the largest
    // counts first.
    std::sort(sorted.rbegin(), sorted.rend());
    std::uint64_t held = 0;
    // Adds counts until they hold at least half of all scans. Example: counts 5,3,1,1 (total 10)
    // stop after the 5, since 2·5 is not below 10, so half_nodes = 1. Counts 4,3,3 need two nodes.
    // With no scans at all it stays 0.
    while (s.half_nodes < static_cast<std::int64_t>(sorted.size()) && 2 * held < s.scans) {
        held += sorted[static_cast<std::size_t>(s.half_nodes)];
        ++s.half_nodes;
    }
    s.traced_steps = c.traced_steps;
    // The latest last change over all nodes is the step after which every label of the traced
    // source is final. read_network guarantees n ≥ 1, so the range holds entries.
    s.final_after = *std::max_element(c.last_change.begin(), c.last_change.end());
    return s;
}

std::string fixed(double value, int digits) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", digits, value);
    return buffer;
}

// A ratio as a reader says it: 1.3, 37, 1200.
std::string ratio_text(double value) {
    // One decimal below 10 and whole numbers from 10 up: 1.34 gives "1.3" and 37.4 gives "37".
    return value < 10 ? fixed(value, 1) : fixed(value, 0);
}

// A coordinate as the file gives it: 11967000, 57.7 (the shortest text that reads back as the
// same number, never in powers of ten).
std::string coordinate_text(double value) {
    // Without a precision, chars_format::fixed yields the shortest text that reads back as the
    // same value. The extremes of double run to a few hundred digits in fixed notation, hence the
    // large buffer. If the value still does not fit, six decimals are printed instead.
    char buffer[400];
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    return ec == std::errc() ? std::string(buffer, end) : fixed(value, 6);
}

// Only nodes 1..n carry a place, and node 0 is printed as a bare number. A grid shows y as the row
// and x as the column. Example: node 7 at x=2, y=1 gives "node 7 (row 1, column 2)".
std::string node_text(std::int32_t v, const Layout& layout) {
    std::string text = "node " + std::to_string(v);
    const auto i = static_cast<std::size_t>(v);
    if (v >= 1 && layout.kind == Layout::Kind::grid) {
        text += " (row " + fixed(layout.y[i], 0) + ", column " + fixed(layout.x[i], 0) + ")";
    } else if (v >= 1 && layout.kind == Layout::Kind::points) {
        text += " (at " + coordinate_text(layout.x[i]) + ", " + coordinate_text(layout.y[i]) + ")";
    }
    return text;
}

std::string times_text(std::uint64_t count) {
    // A count of 0 reads "0 times".
    return count == 1 ? "once" : std::to_string(count) + " times";
}

std::string percent(std::int64_t part, std::int64_t whole) {
    // A whole of zero gives "0" instead of a division by zero. The result is rounded to a whole
    // percent.
    return whole > 0 ? fixed(100.0 * static_cast<double>(part) / static_cast<double>(whole), 0)
                     : "0";
}

// The sentences of explain.md, each drawn from the numbers.
std::vector<std::string> sentences(const std::vector<Summary>& all, const Layout& layout,
                                   std::int32_t n, std::int32_t source, std::int32_t traced) {
    // Searches are compared by their scans. Floyd-Warshall tables get a sentence of their own,
    // because their step is a middle node.
    std::vector<const Summary*> searches;
    std::vector<const Summary*> tables;
    for (const Summary& s : all) {
        (floyd_warshall(s.program) ? tables : searches).push_back(&s);
    }
    std::vector<std::string> said;
    if (!searches.empty()) {
        const auto by_scans = [](const Summary* a, const Summary* b) {
            return a->scans < b->scans;
        };
        // max_element and min_element return the first extreme. When every search has the same
        // total, both point at the same Summary and the else branch applies.
        const Summary& most = **std::max_element(searches.begin(), searches.end(), by_scans);
        const Summary& least = **std::min_element(searches.begin(), searches.end(), by_scans);
        std::ostringstream text;
        // The least total is clamped to 1 for the ratio, so a search without scans does not divide
        // by zero. Example: 1300 against 1000 reads "1.3 times as many".
        if (&most != &least && most.scans > least.scans) {
            text << most.program << " makes " << most.scans << " scans in all (of "
                 << most.scanned_nodes << " nodes), "
                 << ratio_text(static_cast<double>(most.scans) /
                               static_cast<double>(std::max<std::uint64_t>(least.scans, 1)))
                 << " times as many as " << least.program << " (" << least.scans
                 << "): its busiest node, " << node_text(most.busiest, layout)
                 << ", is taken out of its " << container_of(most.program) << " "
                 << times_text(most.busiest_scans) << ", where " << least.program
                 << "'s busiest is taken " << times_text(least.busiest_scans) << ".";
        } else {
            // Used for a single search or equal totals. In the second case the numbers shown are
            // those of the first search.
            text << (searches.size() > 1 ? "Each search makes " : most.program + " makes ")
                 << most.scans << " scans in all (of " << most.scanned_nodes << " nodes), "
                 << fixed(static_cast<double>(most.scans) /
                              static_cast<double>(std::max<std::int64_t>(most.scanned_nodes, 1)),
                          2)
                 << " per scanned node; its busiest node, " << node_text(most.busiest, layout)
                 << ", is taken out of its " << container_of(most.program) << " "
                 << times_text(most.busiest_scans) << ".";
        }
        said.push_back(text.str());

        // Share of scanned nodes needed to hold half of the scans. Below 0.3, for example 20 of
        // 100 nodes, the work is called concentrated.
        const auto share = [](const Summary& s) {
            return static_cast<double>(s.half_nodes) /
                   static_cast<double>(std::max<std::int64_t>(s.scanned_nodes, 1));
        };
        std::ostringstream spread;
        spread << "Half of " << most.program << "'s scans fall on " << most.half_nodes << " of its "
               << most.scanned_nodes << " scanned nodes ("
               << percent(most.half_nodes, most.scanned_nodes) << " %)";
        if (&most != &least) {
            spread << ", against " << percent(least.half_nodes, least.scanned_nodes) << " % for "
                   << least.program;
        }
        spread << (share(most) < 0.3 ? ": its work piles up in a few hot spots, the bright "
                                       "patches of its picture."
                                     : ": its scans are spread over the whole network, with "
                                       "no hot spot standing out.");
        said.push_back(spread.str());
    }
    // For a table, scanned_nodes counts the middle nodes it took. substr(5) drops the "node "
    // prefix of node_text and keeps the number and its place.
    for (const Summary* table : tables) {
        std::ostringstream text;
        text << table->program << " takes " << table->scanned_nodes << " of the " << n
             << " nodes as the middle node "
             << (source == 0 ? "of some row, " + std::to_string(table->scans) + " times in all"
                             : std::string("for the source's row"))
             << (table->program == "fwa" && table->scanned_nodes < n
                     ? " (it passes over a node whose distance from the row's node is not yet "
                       "known)"
                     : "")
             << "; its " << table->work << " counted steps peak at middle node "
             << node_text(table->busiest_work_node, layout).substr(5) << ", " << table->busiest_work
             << " of them.";
        said.push_back(text.str());
    }
    // Comparing how fast labels settle needs at least two programs. Ties keep the first program in
    // order for both fastest and slowest, and the slowest is named only when it is strictly later.
    if (all.size() > 1) {
        const auto by_final = [](const Summary& a, const Summary& b) {
            return a.final_after < b.final_after;
        };
        const Summary& fastest = *std::min_element(all.begin(), all.end(), by_final);
        const Summary& slowest = *std::max_element(all.begin(), all.end(), by_final);
        std::ostringstream text;
        text << "From source " << traced << ", " << fastest.program
             << " has every label final after step " << fastest.final_after << " of "
             << fastest.traced_steps;
        if (slowest.final_after > fastest.final_after) {
            text << ", " << slowest.program << " only after step " << slowest.final_after << " of "
                 << slowest.traced_steps;
        }
        text << " (progress.png).";
        said.push_back(text.str());
    }
    return said;
}

std::string work_csv(const std::vector<NodeCounts>& counts) {
    std::ostringstream out;
    out << "program,node,scans,work\n";
    for (const NodeCounts& c : counts) {
        // Node 0 is a row only when a network's arcs reach it.
        for (std::size_t v = c.scans[0] + c.work[0] > 0 ? 0 : 1; v < c.scans.size(); ++v) {
            out << c.program << ',' << v << ',' << c.scans[v] << ',' << c.work[v] << '\n';
        }
    }
    return out.str();
}

std::string explain_md(const ExplainSettings& settings, const NetworkArcs& network,
                       const Layout& layout, std::int32_t source, std::int32_t traced,
                       const std::vector<Summary>& summaries, const std::vector<std::string>& notes,
                       const std::vector<std::string>& pictures) {
    std::ostringstream out;
    // Only the file name goes into the heading. The full path follows on the Network line.
    out << "# Where the work goes: "
        << markdown_text(fs::path(settings.network).filename().string()) << "\n\n";
    if (!settings.command.empty()) {
        out << "Command: " << markdown_code(settings.command) << "; " << utc_now() << ".\n\n";
    }
    // explain_md gets the layout without the sketch, so for a small network without coordinates
    // the sketch is rebuilt here only to name its origin.
    out << "Network: " << markdown_text(settings.network) << ", n = " << network.problem.n
        << ", m = " << network.problem.m << "; nodes drawn "
        << (layout.kind != Layout::Kind::none ? "by " + markdown_text(layout.origin)
            : network.problem.n <= sketch_nodes
                ? sketch_layout(network.problem.n, network.arcs).origin
                : "as a chart sorted by scans (no coordinates)")
        << ".\n\n"
        << "Source: "
        << (source == 0 ? "every node in turn (the work column adds up to the counter each "
                          "program prints for one iteration)"
                        : node_text(source, layout))
        << "; progress traced from source " << traced << ".\n\n";
    if (!network.warning.empty()) {
        out << "**Warning:** " << markdown_text(network.warning) << ".\n\n";
    }
    out << "| program | scans | work | counter as printed | busiest node | its scans |\n"
        << "|:--|--:|--:|--:|:--|--:|\n";
    for (const Summary& s : summaries) {
        out << "| " << s.program << " | " << s.scans << " | " << s.work << " | "
            << s.printed_counter() << " | " << node_text(s.busiest, layout) << " | "
            << s.busiest_scans << " |\n";
    }
    out << '\n';
    for (const std::string& sentence :
         sentences(summaries, layout, network.problem.n, source, traced)) {
        out << sentence << '\n';
    }
    for (const std::string& note : notes) {
        out << "\n**Note:** " << markdown_text(note) << '\n';
    }
    if (!pictures.empty()) {
        out << "\n## Pictures\n\n";
        // Only .png files reach this list, so SVG files are written but not linked.
        for (const std::string& picture : pictures) {
            out << "![" << picture << "](" << picture << ")\n\n";
        }
    }
    return out.str();
}

// The programs to count: the user's, or the six with Floyd-Warshall left out of large
// networks (with a note saying so).
std::vector<std::string> chosen_programs(const ExplainSettings& settings, std::int32_t n,
                                         std::vector<std::string>& notes) {
    // The user's list is returned as given, with no check against big_n.
    if (!settings.programs.empty()) {
        return settings.programs;
    }
    std::vector<std::string> programs;
    for (const std::string& program : explained_programs()) {
        // Floyd-Warshall takes n^3 steps, so it is counted only up to big_n nodes unless named.
        if (!floyd_warshall(program) || n <= big_n) {
            programs.push_back(program);
        }
    }
    if (n > big_n) {
        notes.push_back("fwa and fwg are left out: with n = " + std::to_string(n) +
                        " they take n^3 steps; name them with -p to include them");
    }
    return programs;
}

// Counts each program; one that refuses the network or does not fit is left out with a
// note. Throws Interrupted.
std::vector<NodeCounts> count_programs(const std::vector<std::string>& programs,
                                       const NetworkArcs& network, std::int32_t source,
                                       std::int32_t traced, std::vector<std::string>& notes) {
    // stop is asked by count_work between sources. An InputError or bad_alloc drops just that
    // program with a note, while Interrupted goes through to the caller.
    const auto stop = [] { return interrupt_requested(); };
    std::vector<NodeCounts> counts;
    for (const std::string& program : programs) {
        try {
            counts.push_back(count_work(program, network, source, traced, stop));
        } catch (const InputError& e) {
            notes.push_back(program + " refuses the network: " + first_line(e.what()));
        } catch (const std::bad_alloc&) {
            notes.push_back(program + " is left out: its tables do not fit in memory");
        }
    }
    return counts;
}

// The steps of each counted program from `source`. Throws Interrupted.
std::vector<StepTrace> record_programs(const std::vector<NodeCounts>& counts,
                                       const NetworkArcs& network, std::int32_t source,
                                       const StepLimits& limits) {
    const auto stop = [] { return interrupt_requested(); };
    std::vector<StepTrace> traces;
    for (const NodeCounts& c : counts) {
        // Checked before each program as well, so an interrupt between two recordings is honoured
        // before the next one starts.
        if (interrupt_requested()) {
            throw Interrupted();
        }
        traces.push_back(record_steps(c.program, network, source, limits, stop));
    }
    return traces;
}

// The pictures, each drawn by gnuplot into `files`; a picture that fails becomes a note.
// Throws Interrupted.
std::vector<std::string> draw_pictures(const ExplainSettings& settings, const PictureInput& input,
                                       const fs::path& folder, std::vector<io::FileText>& files,
                                       std::vector<std::string>& notes, std::ostream& err) {
    std::vector<std::string> pictures;
    if (settings.gnuplot == "none") {
        notes.push_back("no pictures: --gnuplot none");
        return pictures;
    }
    const std::string gnuplot = find_executable(settings.gnuplot);
    // The note also goes to err at once, because a missing gnuplot would otherwise show only in
    // explain.md.
    if (gnuplot.empty()) {
        notes.push_back("no pictures: gnuplot ('" + settings.gnuplot +
                        "') was not found (Debian or Ubuntu: apt-get install gnuplot-nox)");
        err << "apsp-compare: " << notes.back() << std::endl;
        return pictures;
    }
    // When every program was refused there is nothing to draw.
    if (input.counts->empty()) {
        return pictures;
    }
    ScratchFolder scratch("apsp-explain");
    for (const Plot& plot : explain_plots(input)) {
        // This check lies outside the try, so the Interrupted it throws, itself a runtime_error,
        // reaches the caller and does not turn into a note.
        if (interrupt_requested()) {
            throw Interrupted();
        }
        try {
            // The plot's file extension chooses the output format. Every file is held in files,
            // but only PNG files are linked from explain.md.
            const std::string extension = fs::path(plot.file).extension().string();
            files.push_back(
                {folder / plot.file, draw_plot(gnuplot, plot, extension, scratch.path)});
            if (extension == ".png") {
                pictures.push_back(plot.file);
            }
        } catch (const std::runtime_error& e) {
            notes.push_back(first_line(e.what()));
            err << "apsp-compare: " << notes.back() << std::endl;
        }
    }
    return pictures;
}

// explain.html: the counted programs' steps from `source`. Throws Interrupted.
std::string page_text(const ExplainSettings& settings, const NetworkArcs& network,
                      const Layout& layout, const std::vector<NodeCounts>& counts,
                      std::int32_t source) {
    // PageInput holds pointers to network and layout, which must outlive the explain_page call.
    // The traces are recorded here with the page's own limits.
    PageInput page;
    page.network_label = fs::path(settings.network).filename().string();
    page.coordinates_label = fs::path(settings.coordinates).filename().string();
    page.command = settings.command;
    page.warning = network.warning;
    page.network = &network;
    page.layout = &layout;
    page.source = source;
    page.traces = record_programs(counts, network, source, page.limits);
    return explain_page(page);
}

// The names of every file explain writes.
bool explain_file(const std::string& name) {
    // This list of names limits what a set record can cause to be removed. Any other line,
    // including a path, is dropped by recorded_set.
    static const std::vector<std::string> fixed_names = {"work.csv", "explain.md", "explain.html",
                                                         "panel.png", "progress.png"};
    if (std::find(fixed_names.begin(), fixed_names.end(), name) != fixed_names.end()) {
        return true;
    }
    for (const std::string& program : explained_programs()) {
        if (name == program + ".png" || name == program + ".svg") {
            return true;
        }
    }
    return false;
}

// The tool's own record of the set it wrote last into a folder: one name a line after a
// comment line. Only a name this record holds is ever removed.
constexpr const char* set_record = ".explain-set";
// Size limit for the record file in bytes.
constexpr std::uint64_t set_record_bound = 4096;

// The names of the record in `folder` that are names of the set; none when there is no record
// or it is no regular file of at most set_record_bound bytes (a planted FIFO is not waited on).
std::vector<std::string> recorded_set(const fs::path& folder) {
    std::vector<std::string> names;
    std::string text;
    try {
        // Any read failure (missing, too large, not a regular file) gives an empty list, and then
        // nothing is removed.
        text = io::read_bounded_file(folder / set_record, set_record_bound);
    } catch (const std::runtime_error&) {
        return names;
    }
    std::istringstream lines(text);
    // One name per line. The comment line is not one of the set's names and is dropped.
    for (std::string name; std::getline(lines, name);) {
        if (explain_file(name)) {
            names.push_back(name);
        }
    }
    return names;
}

// Writes the set with its record, each file in place of its name (a link or a FIFO planted at
// a name is replaced, never followed or opened), then removes the files that the record of the
// previous set names and this set does not write: pictures without gnuplot, programs not
// chosen, the page without --html. A file of the user's, even of a name the set uses, that no
// run of explain wrote stays.
void write_set(const fs::path& folder, std::vector<io::FileText> files) {
    // The previous record is read before the new set replaces it.
    const std::vector<std::string> earlier = recorded_set(folder);
    std::string record =
        "# apsp-compare explain: the files it wrote here last; the next run removes those of "
        "them it does not write again\n";
    for (const io::FileText& file : files) {
        // The record lists this set's files but not itself. It is appended after this loop.
        record += file.target.filename().string() + "\n";
    }
    files.push_back({folder / set_record, record});
    // Removal happens only after the whole set is written, so a write that throws leaves the
    // earlier files alone.
    io::write_files_replacing_names(files);
    for (const std::string& name : earlier) {
        const bool written = std::any_of(files.begin(), files.end(), [&](const io::FileText& f) {
            return f.target.filename() == name;
        });
        struct stat standing {};
        const fs::path path = folder / name;
        // lstat does not follow links, so a link standing at the name is itself unlinked. Folders
        // are skipped.
        if (!written && lstat(path.c_str(), &standing) == 0 && !S_ISDIR(standing.st_mode)) {
            unlink(path.c_str());
        }
    }
}

void print_summary(std::ostream& out, const std::vector<Summary>& summaries, const fs::path& folder,
                   std::size_t pictures, bool page) {
    // Printed to out, one fixed-width line per program. Only work.csv is shown with its full path.
    out << "program        scans            work  counter  busiest node (scans)\n";
    for (const Summary& s : summaries) {
        char line[160];
        std::snprintf(line, sizeof line, "%-7s %12llu %15llu %8d  %d (%llu)\n", s.program.c_str(),
                      static_cast<unsigned long long>(s.scans),
                      static_cast<unsigned long long>(s.work), s.printed_counter(), s.busiest,
                      static_cast<unsigned long long>(s.busiest_scans));
        out << line;
    }
    out << "written: " << printable((folder / "work.csv").string()) << ", explain.md"
        << (page ? ", explain.html" : "")
        << (pictures == 0 ? "" : " and " + std::to_string(pictures) + " pictures") << std::endl;
}

std::string gib_text(std::uint64_t bytes) {
    // Divides by 2^30 and keeps one decimal: 3221225472 bytes gives "3.0 GiB".
    return fixed(static_cast<double>(bytes) / (1 << 30), 1) + " GiB";
}

// Refuses, before any counting, a page larger than a browser opens and a run that would not
// fit in memory: the counts of every program, the largest program's own arrays, the page
// and the pictures (gnuplot's data and the SVG files held until the set is written).
void check_room(const ExplainSettings& settings, const NetworkArcs& network,
                const std::vector<std::string>& programs, bool pictures) {
    const std::int32_t n = network.problem.n;
    // The size limit of the page is checked first, since it does not depend on memory.
    if (settings.html && (n > page_nodes || network.arcs.size() > page_arcs)) {
        throw std::runtime_error("--html plays networks of up to " + std::to_string(page_nodes) +
                                 " nodes and " + std::to_string(page_arcs) +
                                 " arcs (a larger page does not open in a browser); " +
                                 printable(settings.network) + " has " + std::to_string(n) +
                                 " nodes and " + std::to_string(network.arcs.size()) + " arcs");
    }
    const auto nodes = static_cast<std::uint64_t>(n) + 1;
    std::uint64_t largest = 0;
    for (const std::string& program : programs) {
        // Recording costs more than counting, so it is included when the run will record steps
        // (--html or --trace).
        largest = std::max(largest,
                           count_bytes(program, network, settings.html || !settings.trace.empty()));
    }
    // The arcs, each program's counts and its rows of work.csv, the largest program's arrays.
    std::uint64_t needed = 12 * network.arcs.size() + 48 * nodes * programs.size() + largest;
    if (settings.html) {
        needed += page_bytes(n, network.arcs.size(), programs.size(), StepLimits{});
    }
    if (pictures) {
        // Room for pictures, per node and program.
        needed += 100 * nodes * programs.size();
    }
    const std::uint64_t available = io::available_memory();
    // A quarter of what is available stays free for gnuplot and the system.
    const std::uint64_t allowed = available / 4 * 3;
    if (needed > allowed) {
        std::string names;
        for (const std::string& program : programs) {
            names += (names.empty() ? "" : ",") + program;
        }
        throw std::runtime_error(printable(settings.network) + " (n = " + std::to_string(n) + ", " +
                                 std::to_string(network.arcs.size()) + " arcs) needs about " +
                                 gib_text(needed) + " to explain with " + names +
                                 ", more than the " + gib_text(allowed) +
                                 " explain allows itself (3/4 of " + gib_text(available) +
                                 " available); name fewer programs with -p" +
                                 (settings.html ? ", leave out --html" : "") +
                                 (pictures ? ", or draw no pictures (--gnuplot none)" : ""));
    }
}

// The network, with at least one node; the warning of arc lines read otherwise than written
// goes to `err`. Throws InputError, Interrupted.
NetworkArcs read_network(const ExplainSettings& settings, std::ostream& err) {
    // A network without nodes is refused here, so every later step can index nodes 1..n.
    NetworkArcs network = read_network_arcs(settings.network, [] { return interrupt_requested(); });
    if (network.problem.n < 1) {
        throw InputError(printable(settings.network) + ": no problem line with nodes");
    }
    if (!network.warning.empty()) {
        // Made printable once, so err, explain.md and the page all show the same text.
        network.warning = printable(network.warning);
        err << "apsp-compare: warning: " << network.warning << std::endl;
    }
    return network;
}

// `--trace`: the step tables on `out`, no file written.
int print_trace(const ExplainSettings& settings, std::ostream& out, std::ostream& err) {
    // Everything is checked before any recording starts: one source, at most trace_nodes nodes,
    // and enough memory. Pictures are false because trace draws none.
    const NetworkArcs network = read_network(settings, err);
    const std::int32_t n = network.problem.n;
    const std::int32_t source = source_node(settings.source, n);
    if (source == 0) {
        throw std::runtime_error("--trace follows one source: give --source S");
    }
    if (n > trace_nodes) {
        throw std::runtime_error("--trace prints a table for networks of up to " +
                                 std::to_string(trace_nodes) + " nodes; this one has " +
                                 std::to_string(n) + " (--html plays any size)");
    }
    std::vector<std::string> notes;
    const std::vector<std::string> programs = chosen_programs(settings, n, notes);
    check_room(settings, network, programs, false);
    const bool csv = settings.trace == "csv";
    StepLimits limits;
    const auto stop = [] { return interrupt_requested(); };
    std::string text;
    for (const std::string& program : programs) {
        const StepTrace trace = record_steps(program, network, source, limits, stop);
        std::string table = step_table(trace, n, csv);
        // In CSV only the first table keeps its header line. Without a newline, find returns npos,
        // and npos + 1 wraps to 0, so nothing is erased.
        if (csv && !text.empty()) {
            table.erase(0, table.find('\n') + 1);  // one header for all programs
        }
        text += table;
        // Only in CSV is the user told that the kept steps stop short of the search's full length.
        if (csv && trace.steps > trace.taken.size()) {
            err << "apsp-compare: " << program << " takes " << trace.steps
                << " steps; the table lists the first " << trace.taken.size() << std::endl;
        }
    }
    // Output is collected in text and printed once, so an interrupt during a later program prints
    // nothing.
    out << text << std::flush;
    return 0;
}

// The files of the output folder. Throws Interrupted.
int write_explain(const ExplainSettings& settings, std::ostream& out, std::ostream& err) {
    // The folder is built and checked first, so an unwritable output folder fails before the
    // network is read or counted.
    OutputFolder folder(fs::absolute(settings.out));
    const NetworkArcs network = read_network(settings, err);
    const std::int32_t n = network.problem.n;
    // Without --coordinates, grid_layout decides from the network file's name and n.
    const Layout layout = settings.coordinates.empty() ? grid_layout(settings.network, n)
                                                       : read_coordinates(settings.coordinates, n);
    const std::int32_t source = source_node(settings.source, n);
    if (settings.html && source == 0) {
        throw std::runtime_error("--html plays one source: give --source S");
    }
    // With every source counted, progress is traced from node 1.
    const std::int32_t traced = source == 0 ? 1 : source;

    std::vector<std::string> notes;
    const std::vector<std::string> programs = chosen_programs(settings, n, notes);
    // Pictures count towards memory unless gnuplot is switched off.
    check_room(settings, network, programs, settings.gnuplot != "none");
    std::vector<NodeCounts> counts;
    std::vector<StepTrace> traces;
    // Every file is held until the end and written as one set: an interrupt or a failure
    // leaves an earlier run's files as they were.
    std::vector<io::FileText> files;
    std::vector<std::string> pictures;
    try {
        counts = count_programs(programs, network, source, traced, notes);
        // The notes so far come from chosen_programs and count_programs. draw_pictures writes its
        // own notes to err itself.
        for (const std::string& note : notes) {
            err << "apsp-compare: " << note << std::endl;
        }
        files.push_back({folder.path() / "work.csv", work_csv(counts)});
        // A small network without coordinates is drawn as the page draws it.
        const Layout drawn = drawn_layout(layout.kind == Layout::Kind::none && n <= sketch_nodes
                                              ? sketch_layout(n, network.arcs)
                                              : layout);
        PictureInput input;
        input.network_label = fs::path(settings.network).filename().string();
        input.network = &network;
        input.layout = &drawn;
        input.source = source;
        input.traced = traced;
        // input points at the local counts, which live until the end of this function.
        input.counts = &counts;
        input.own_scale = settings.own_scale;
        pictures = draw_pictures(settings, input, folder.path(), files, notes, err);
        if (settings.html) {
            files.push_back({folder.path() / "explain.html",
                             page_text(settings, network, layout, counts, source)});
        }
    } catch (const Interrupted&) {
        err << "apsp-compare: interrupted; nothing was written" << std::endl;
        return 130;
    }
    std::vector<Summary> summaries;
    for (const NodeCounts& c : counts) {
        summaries.push_back(summarise(c));
    }
    files.push_back({folder.path() / "explain.md", explain_md(settings, network, layout, source,
                                                              traced, summaries, notes, pictures)});
    // This is the last chance to stop. Once write_set begins, the set is written whole.
    if (interrupt_requested()) {
        err << "apsp-compare: interrupted; nothing was written" << std::endl;
        return 130;
    }
    write_set(folder.path(), files);
    // Only after a completed write are the created folders kept. If write_set throws, the
    // destructor removes them again if they are still empty.
    folder.keep();
    print_summary(out, summaries, folder.path(), pictures.size(), settings.html);
    return 0;
}

}  // namespace

// An empty trace setting means files are written. Interrupted from either path, including while
// the network is read, ends with 130, and other exceptions go to the caller.
int run_explain(const ExplainSettings& settings, std::ostream& out, std::ostream& err) {
    try {
        return settings.trace.empty() ? write_explain(settings, out, err)
                                      : print_trace(settings, out, err);
    } catch (const Interrupted&) {
        err << "apsp-compare: interrupted; nothing was written" << std::endl;
        return 130;
    }
}

}  // namespace apsp::compare::explain
