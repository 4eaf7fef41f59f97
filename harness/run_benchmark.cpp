/*
 * Drives one benchmark run from input to report. run gets a file name and count from the profile's
 * front end, opens the file, and checks that the table fits. It then streams the arcs into the
 * module and times count passes, each handed a fresh table by supply_table and summed by
 * sum_finite. run_benchmark wraps run so that InputError, bad_alloc and length_error become one
 * line on the error stream with status 2. print_report writes the long or short form only when the
 * run completes.
 */
#include "harness/run_benchmark.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <new>
#include <ostream>

namespace apsp {

long processor_milliseconds() {
    const std::clock_t ticks = std::clock();
    // With a multiple of 1000 the integer division is exact; e.g. at 1000000 ticks per second,
    // 2500000 ticks give 2500 ms. Otherwise the double path avoids a truncated divisor.
    if constexpr (CLOCKS_PER_SEC % 1000 == 0) {
        return static_cast<long>(ticks / (CLOCKS_PER_SEC / 1000));
    } else {
        return static_cast<long>(static_cast<double>(ticks) * 1000.0 / CLOCKS_PER_SEC);
    }
}

namespace {

// A name or an argument as a message shows it: control bytes (a newline, a NUL) appear as
// \xNN, so that the message stays one line and says what was given.
std::string shown(const std::string& text) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string result;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            result += "\\x";
            // High nibble, then low nibble: a newline byte 0x0a shows as \x0a.
            result += hex[byte >> 4];
            result += hex[byte & 15];
        } else {
            result += c;
        }
    }
    return result;
}

}  // namespace

std::int32_t parse_count_argument(const std::string& text) {
    std::size_t pos = 0;
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) {
        ++pos;
    }
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    const std::size_t first_digit = pos;
    std::int64_t value = 0;
    bool out_of_range = false;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
        value = value * 10 + (text[pos] - '0');
        // The cap is 2^31, not 2^31 - 1, so "-2147483648" still gives INT32_MIN after negation,
        // while "2147483648" is rejected below. Capping also stops a long digit run from
        // overflowing.
        if (value > std::int64_t{INT32_MAX} + 1) {
            out_of_range = true;
            value = std::int64_t{INT32_MAX} + 1;
        }
    }
    // Nothing numeric after the optional space and sign: "", "  ", "-" and "abc" all land here.
    if (pos == first_digit) {
        throw InputError("iteration count '" + shown(text) + "' is not a number");
    }
    if (negative) {
        value = -value;
    }
    if (out_of_range || value > INT32_MAX || value < INT32_MIN) {
        throw InputError("iteration count '" + shown(text) +
                         "' is outside -2147483648..2147483647");
    }
    return static_cast<std::int32_t>(value);
}

namespace {

constexpr const char* name_prompt = "Please input network filename: ";
constexpr const char* count_prompt = "Please input the total number of iteration: ";
constexpr const char* usage_line =
    "Please provide the network filename and the total number of iterations as command-line "
    "arguments.";

void supply_table(TableSupply supply, std::int32_t n, DistanceTable& table) {
    if (supply == TableSupply::none) {
        // The pass gets n but no storage; sum_finite later reads rows 1..n, so for n > 0 the pass
        // has to fill entries.
        table = DistanceTable{n, {}};
        return;
    }
    // Each call builds a new table, so no pass sees values left by the previous one.
    table = make_inf_table(n);
    if (supply == TableSupply::inf_zero_diagonal) {
        for (std::int32_t i = 1; i <= n; ++i) {
            table.row(i)[i] = 0;
        }
    }
}

void print_report(std::ostream& out, ReportForm form, const ProblemLine& problem,
                  const RunTotals& totals, std::string_view counter_note) {
    // The ticks are already milliseconds, so dividing by 1000 gives seconds.
    const double seconds = static_cast<double>(totals.stop_ticks - totals.start_ticks) / 1000.0;
    // The unsigned totals are cast to int32 to print as two's-complement values; e.g. 3000000000
    // prints as -1294967296.
    const auto sum = static_cast<std::int32_t>(totals.last_sum);
    const auto counter = static_cast<std::int32_t>(totals.work_counter);
    if (form == ReportForm::long_form) {
        out << "start: " << totals.start_ticks << std::endl;
        out << "stop: " << totals.stop_ticks << std::endl;
        out << "n: " << problem.n << std::endl;
        out << "m: " << problem.m << std::endl;
        out << "Sum of distances: " << sum << std::endl;
        out << "Running time of SP computation: " << seconds << std::endl;
    } else {
        out << "Sum of distances: " << sum << std::endl;
        out << "Running time: " << seconds << std::endl;
    }
    out << "Total number of nontrivial triple comparisons: ";
    if (counter_note.empty()) {
        out << counter << std::endl;
    } else {
        out << counter_note << std::endl;
    }
}

// Fails with std::bad_alloc when the (n+1)^2 table of a network cannot be had, before any
// store is built for it: a store sized by n (tens of gigabytes for n near 2^31) would
// otherwise be allocated and filled first. The probe's pages are never touched; it calls
// through a volatile pointer, or the compiler would drop the unused allocation.
void check_table_fits(std::int32_t n) {
    void* (*volatile allocate)(std::size_t) = std::malloc;
    // table_entries throws first when the count cannot be addressed at all.
    void* probe = allocate(table_entries(n) * sizeof(std::int32_t));
    if (probe == nullptr) {
        throw std::bad_alloc();
    }
    std::free(probe);
}

// Opens the network file; a path that names no readable regular file is bad input. A NUL
// byte cannot stand in a file name: the system would see only the part before it and open
// another file than the one named.
void open_network(const std::string& path, std::ifstream& file) {
    if (path.find('\0') != std::string::npos) {
        throw InputError("cannot open network file '" + shown(path) +
                         "': a file name cannot hold a NUL byte");
    }
    std::error_code ec;
    // is_directory takes the error_code, so a missing path yields false here and is reported by
    // the open below instead of throwing filesystem_error.
    if (path.empty() || std::filesystem::is_directory(path, ec)) {
        throw InputError("cannot read network file '" + shown(path) + "': not a file");
    }
    file.open(path);
    if (!file.is_open()) {
        throw InputError("cannot open network file '" + shown(path) + "'");
    }
}

int run(const RunProfile& profile, AlgorithmModule& module, std::span<const std::string> args,
        std::istream& in, std::ostream& out) {
    std::string name;
    // The prompted front end asks for the count only after the network is read, further down.
    std::int32_t count = 1;
    switch (profile.front_end) {
        case FrontEnd::prompted:
            out << name_prompt << std::flush;
            in >> name;
            out << std::endl;
            break;
        case FrontEnd::arguments:
            if (args.size() < 2) {
                out << usage_line << std::endl;
                return exit_usage;
            }
            name = args[0];
            count = parse_count_argument(args[1]);
            break;
        case FrontEnd::silent:
            // Silent reads both name and count from the input stream with no prompt.
            out << std::flush;
            in >> name;
            in >> count;
            break;
    }

    const std::string path = std::string(profile.dir_prefix) + name;
    std::ifstream file;
    open_network(path, file);
    // Messages use the shown form of the path, so control bytes in a name stay on one readable
    // line.
    NetworkSource source{file, shown(path)};
    const ProblemLine problem = read_problem_line(source);
    // Checked before begin_network, so a module never builds a store for a network whose table
    // cannot be allocated.
    check_table_fits(problem.n);
    module.begin_network(problem.n, problem.m);
    read_arc_lines(source, [&](const Arc& arc) {
        for (const std::int32_t node : {arc.tail, arc.head}) {
            // Only the upper bound is checked: the reader's fields are never negative, so nodes
            // range over 0..n.
            if (node > problem.n) {
                throw InputError(source.path + ", line " + std::to_string(source.line_number) +
                                 ": node " + std::to_string(node) + " is outside 0.." +
                                 std::to_string(problem.n));
            }
        }
        module.take_arc(arc);
    });

    if (profile.front_end == FrontEnd::prompted) {
        count = 1;
        out << count_prompt << std::flush;
        in >> count;
        out << std::endl;
    }

    RunTotals totals;
    module.prepare_run();
    const TableSupply supply = module.table_supply();

    totals.start_ticks = processor_milliseconds();
    for (std::int64_t i = 1; i <= count; ++i) {  // 64-bit: a count of 2^31 - 1 must not wrap
        // The table lives for one iteration, so its allocation and release fall inside the timed
        // region.
        DistanceTable table;
        supply_table(supply, problem.n, table);
        module.run_pass(table, totals.work_counter);
        // Only the final pass's sum reaches the report, but every pass still pays for the
        // summation.
        totals.last_sum = sum_finite(table);
    }
    totals.stop_ticks = processor_milliseconds();

    print_report(out, profile.report_form, problem, totals, module.counter_note());
    return exit_ok;
}

}  // namespace

int run_benchmark(const RunProfile& profile, AlgorithmModule& module,
                  std::span<const std::string> args, std::istream& in, std::ostream& out,
                  std::ostream& err) {
    try {
        return run(profile, module, args, in, out);
    } catch (const InputError& e) {
        err << e.what() << std::endl;
    } catch (const std::bad_alloc&) {
        err << "out of memory: the network's tables do not fit in this machine's memory"
            << std::endl;
    } catch (const std::length_error&) {
        err << "out of memory: the network's tables are larger than this machine can address"
            << std::endl;
    }
    return exit_bad_input;
}

int run_benchmark(const RunProfile& profile, AlgorithmModule& module, int argc, char** argv) {
    // Drops the program name; the min keeps an argc of 0 from starting past the end.
    std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
    return run_benchmark(profile, module, args, std::cin, std::cout, std::cerr);
}

}  // namespace apsp
