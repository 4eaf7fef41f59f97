// Fuzz target: whole runs of the nine programs' driver, in-process.
//
// Input: the first byte picks the program (its profile and module); the rest up to the first
// newline is the front end's answers (standard input for the prompted and silent programs,
// the argument words for the argument programs); everything after it is written to the file
// net.gr in a scratch folder, which is the profile's directory prefix.
//
// Every run must end in one of three ways: the report with status 0 and nothing on the
// error stream; the usage line with status 1; or one line on the error stream, no report
// and status 2. A reference decides which one is due. For an error it also knows which
// kind of message comes first (count, file, line, out of memory, module limit) and what
// standard output holds by then (the prompts and weight echoes printed before it, nothing
// more). For a report it recomputes the sum of distances (true shortest paths for the
// searches; the Floyd-Warshall rules, counter included, for fwa and fwg) in 64-bit
// arithmetic, reduced modulo 2^32 at the end.
//
// Inputs that would only make a run slow or big (n above 24 with a table that can still be
// allocated, more than 3 iterations, m above 100000 for fwa, large bucket arrays for the
// bucket search) are skipped.
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "algorithms/bf.h"
#include "algorithms/fwa.h"
#include "algorithms/fwg.h"
#include "algorithms/pape.h"
#include "algorithms/spdial.h"
#include "algorithms/spheap.h"
#include "harness/reader.h"
#include "harness/run_benchmark.h"
#include "tests/reference_distances.h"

// The probe for a table that cannot exist asks for more than the sanitizer's allocation
// limit; it must get a null pointer back, as it would from the C library.
extern "C" const char* __asan_default_options() {
    return "allocator_may_return_null=1";
}

namespace {

using apsp::INF;

enum class Kind { spheap, bf, spdial_root, spdial_trace, pape, fwa, fwg };

struct Program {
    apsp::RunProfile profile;
    Kind kind;
};

const Program programs[] = {
    {apsp::profiles::spheap, Kind::spheap},
    {apsp::profiles::bf, Kind::bf},
    {apsp::profiles::spdial, Kind::spdial_root},
    {apsp::profiles::spdial_trace, Kind::spdial_trace},
    {apsp::profiles::pape, Kind::pape},
    {apsp::profiles::pape_batch, Kind::pape},
    {apsp::profiles::fwa, Kind::fwa},
    {apsp::profiles::fwa_batch, Kind::fwa},
    {apsp::profiles::fwg, Kind::fwg},
};

constexpr std::int32_t max_small_n = 24;
constexpr std::int64_t max_buckets = 50000;
constexpr const char* name_prompt = "Please input network filename: \n";
constexpr const char* count_prompt = "Please input the total number of iteration: \n";
constexpr const char* usage_line =
    "Please provide the network filename and the total number of iterations as command-line "
    "arguments.\n";

const std::string& scratch_dir() {
    static const std::string dir = [] {
        // Under $TMPDIR, which run.sh points at a folder it removes when the run ends.
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern =
            std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/apsp-fuzz-run-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        return pattern + "/";
    }();
    return dir;
}

std::unique_ptr<apsp::AlgorithmModule> make_module(Kind kind, std::ostream& out) {
    switch (kind) {
        case Kind::spheap:
            return std::make_unique<apsp::SpheapModule>();
        case Kind::bf:
            return std::make_unique<apsp::BfModule>();
        case Kind::spdial_root:
            return std::make_unique<apsp::SpdialModule>(apsp::SpdialVariant::root, out);
        case Kind::spdial_trace:
            return std::make_unique<apsp::SpdialModule>(apsp::SpdialVariant::trace, out);
        case Kind::pape:
            return std::make_unique<apsp::PapeModule>();
        case Kind::fwa:
            return std::make_unique<apsp::FwaModule>();
        case Kind::fwg:
            return std::make_unique<apsp::FwgModule>();
    }
    std::abort();
}

struct Network {
    apsp::ProblemLine problem;
    std::vector<apsp::Arc> arcs;  // the good arc lines before the first bad one
    bool bad = false;             // a reading error or a node outside 0..n
};

Network read_network(const std::string& text) {
    Network net;
    std::istringstream in(text);
    apsp::NetworkSource source{in, "net.gr"};
    try {
        net.problem = apsp::read_problem_line(source);
        apsp::read_arc_lines(source, [&](const apsp::Arc& arc) {
            if (arc.tail > net.problem.n || arc.head > net.problem.n) {
                throw apsp::InputError("node outside");
            }
            net.arcs.push_back(arc);
        });
    } catch (const apsp::InputError&) {
        net.bad = true;
    }
    return net;
}

bool table_exists(std::int32_t n) {
    const std::uint64_t side = static_cast<std::uint64_t>(n) + 1;
    return side * side * 4 <= (std::uint64_t{1} << 40);
}

std::int32_t largest_weight(const Network& net) {
    std::int32_t largest = 0;
    for (const apsp::Arc& a : net.arcs) {
        if (a.tail >= 1 && a.weight > largest) {
            largest = a.weight;
        }
    }
    return largest;
}

bool has_zero_weight_cycle(const Network& net) {
    const std::size_t nodes = static_cast<std::size_t>(net.problem.n) + 1;
    std::vector<std::vector<bool>> reach(nodes, std::vector<bool>(nodes, false));
    for (const apsp::Arc& a : net.arcs) {
        if (a.weight == 0) {
            reach[a.tail][a.head] = true;
        }
    }
    for (std::size_t k = 0; k < nodes; ++k) {
        for (std::size_t i = 0; i < nodes; ++i) {
            for (std::size_t j = 0; j < nodes; ++j) {
                if (reach[i][k] && reach[k][j]) {
                    reach[i][j] = true;
                }
            }
        }
    }
    for (std::size_t v = 0; v < nodes; ++v) {
        if (reach[v][v]) {
            return true;
        }
    }
    return false;
}

struct Totals {
    std::uint32_t sum = 0;
    std::uint32_t counter = 0;
    bool counter_known = false;
};

using apsp::testing::Matrix;

std::uint32_t sum_below_inf(const Matrix& d, std::int32_t n) {
    std::uint32_t sum = 0;
    for (std::int32_t s = 1; s <= n; ++s) {
        for (std::int32_t t = 1; t <= n; ++t) {
            if (d[s][t] != INF && d[s][t] < (std::int64_t{1} << 31)) {
                sum += static_cast<std::uint32_t>(d[s][t]);
            }
        }
    }
    return sum;
}

// True shortest-path distances; those of INF or more count as no path.
std::uint32_t reference_search_sum(const Network& net) {
    return sum_below_inf(apsp::testing::reference_searches(net.problem.n, net.arcs), net.problem.n);
}

// One pass of either Floyd-Warshall rule.
Totals reference_floyd(const Network& net, bool copied_table_rule) {
    std::uint64_t count = 0;
    const Matrix c =
        apsp::testing::reference_floyd(net.problem.n, net.arcs, copied_table_rule, count);
    Totals t;
    t.counter_known = true;
    t.counter = static_cast<std::uint32_t>(count);
    t.sum = sum_below_inf(c, net.problem.n);
    return t;
}

std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> result;
    std::string w;
    while (in >> w) {
        result.push_back(w);
    }
    return result;
}

// The value printed after `label` in `out`, or nullopt.
std::optional<std::int64_t> value_after(const std::string& out, const std::string& label) {
    const std::size_t at = out.find(label);
    if (at == std::string::npos) {
        return std::nullopt;
    }
    return std::stoll(out.substr(at + label.size()));
}

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const Program& program = programs[data[0] % 9];
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t newline = rest.find('\n');
    const std::string answers = rest.substr(0, newline);
    const std::string text = newline == std::string::npos ? "" : rest.substr(newline + 1);
    if (answers.find('/') != std::string::npos) {
        return 0;  // names stay inside the scratch folder
    }

    // What the front end will take: the file name and the iteration count.
    const apsp::FrontEnd front_end = program.profile.front_end;
    std::vector<std::string> args;
    std::string name;
    std::int32_t count = 1;
    bool bad_count = false;
    if (front_end == apsp::FrontEnd::arguments) {
        args = words(answers);
        if (args.size() >= 2) {
            name = args[0];
            try {
                count = apsp::parse_count_argument(args[1]);
            } catch (const apsp::InputError&) {
                bad_count = true;
            }
        }
    } else {
        std::istringstream in(answers + "\n");
        in >> name;
        in >> count;
    }
    if (count > 3) {
        return 0;
    }
    const bool usage = front_end == apsp::FrontEnd::arguments && args.size() < 2;
    const bool reads_network = name == "net.gr";

    // What is due: a report, or an error, or a skip when the run would only be big. An
    // error is known by the start of its message; `taken` is the number of arcs handed to
    // the module before it, `counted` whether the count prompt came first.
    const Network net = read_network(text);
    const std::int32_t n = net.problem.n;
    std::string error_start;
    std::size_t taken = 0;
    bool counted = false;
    if (bad_count) {
        error_start = "iteration count '";
    } else if (!reads_network) {
        error_start = "cannot ";
    }
    if (!usage && !bad_count && reads_network) {
        const std::int64_t m = net.problem.m;
        if (n > max_small_n) {
            if (table_exists(n)) {
                return 0;
            }
            error_start = "out of memory: ";  // before any store is built
        } else if (program.kind == Kind::fwa && m > 100000) {
            return 0;
        } else if (program.kind == Kind::fwa && static_cast<std::int64_t>(net.arcs.size()) > m) {
            error_start = "the file holds more arc lines than m = ";
            taken = static_cast<std::size_t>(m);
        } else if (net.bad) {
            error_start = scratch_dir() + "net.gr, line ";
            taken = net.arcs.size();
        } else if (program.kind == Kind::spdial_root || program.kind == Kind::spdial_trace) {
            const std::int32_t largest = largest_weight(net);
            const std::int64_t c = program.kind == Kind::spdial_trace
                                       ? largest
                                       : static_cast<std::int64_t>(std::sqrt(double(largest)));
            const std::int64_t buckets = std::int64_t{n} * c + 1;
            const std::int64_t label_bound = std::min<std::int64_t>(INF, std::int64_t{n} * largest);
            taken = net.arcs.size();
            counted = true;
            if (has_zero_weight_cycle(net)) {
                error_start = "node ";
            } else if (buckets > 2147483647) {
                error_start = "bucket range n*C + 1 = ";
            } else if (buckets > max_buckets || label_bound > max_buckets) {
                return 0;
            }
        }
    }

    {
        std::ofstream file(scratch_dir() + "net.gr", std::ios::binary | std::ios::trunc);
        file << text;
    }
    apsp::RunProfile profile = program.profile;
    profile.dir_prefix = scratch_dir();
    std::istringstream in(front_end == apsp::FrontEnd::arguments ? "" : answers + "\n");
    std::ostringstream out;
    std::ostringstream err;
    const auto module = make_module(program.kind, out);
    const int status = apsp::run_benchmark(profile, *module, args, in, out, err);
    const std::string o = out.str();
    const std::string e = err.str();

    if (usage) {
        check(status == 1 && o == usage_line && e.empty());
        return 0;
    }
    if (!error_start.empty()) {
        std::string expected_out;
        if (front_end == apsp::FrontEnd::prompted) {
            expected_out = std::string(name_prompt) + (counted ? count_prompt : "");
        } else if (program.kind == Kind::spdial_trace) {
            for (std::size_t i = 0; i < taken; ++i) {
                expected_out += std::to_string(net.arcs[i].weight) + "\n";
            }
        }
        check(status == 2 && o == expected_out && e.rfind(error_start, 0) == 0 &&
              e.size() > error_start.size() && e.find('\n') == e.size() - 1);
        return 0;
    }
    const std::size_t report_at = o.find("Sum of distances: ");
    check(status == 0 && report_at != std::string::npos && e.empty());
    check(o.rfind("Sum of distances: ") == report_at);
    if (front_end == apsp::FrontEnd::prompted) {
        check(o.rfind(std::string(name_prompt) + count_prompt, 0) == 0);
    }

    Totals expected;
    if (count >= 1) {
        if (program.kind == Kind::fwa || program.kind == Kind::fwg) {
            expected = reference_floyd(net, program.kind == Kind::fwg);
            expected.counter *= static_cast<std::uint32_t>(count);
        } else {
            expected.sum = reference_search_sum(net);
        }
    } else {
        expected.counter_known = true;
    }
    const auto sum = value_after(o, "Sum of distances: ");
    const auto counter = value_after(o, "Total number of nontrivial triple comparisons: ");
    check(sum && counter);
    check(*sum == static_cast<std::int32_t>(expected.sum));
    if (expected.counter_known) {
        check(*counter == static_cast<std::int32_t>(expected.counter));
    }
    if (program.profile.report_form == apsp::ReportForm::long_form) {
        check(value_after(o, "\nn: ") == n && value_after(o, "\nm: ") == net.problem.m);
    }
    return 0;
}
