// The run driver: front ends, the distance table, timing, summation and the two reports.
//
// A run reads the file name (and iteration count) from the profile's front end, reads the
// network into the module's store, asks a prompted user for the count, lets the module
// prepare, and then repeats, between two processor-clock readings: supply a fresh table,
// run the module's pass, sum the finite entries of rows and columns 1..n, release the table.
// Everything between the clock readings is measured; nothing is printed there.
//
// The work counter and the sum are 32-bit totals that wrap modulo 2^32; they are kept on
// unsigned types and printed as signed two's-complement values.
//
// Bad input (unreadable file, malformed line, node outside 0..n, a module's own limit) and
// allocation failure end the run with one line on standard error, no report, status 2.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "harness/distance_table.h"
#include "harness/reader.h"

namespace apsp {

enum class FrontEnd { prompted, arguments, silent };
enum class ReportForm { long_form, short_form };

struct RunProfile {
    FrontEnd front_end;
    std::string_view dir_prefix;
    ReportForm report_form;
};

// The nine deliverables' profiles.
namespace profiles {
inline constexpr RunProfile spheap{FrontEnd::prompted, "../inputs/", ReportForm::long_form};
inline constexpr RunProfile bf{FrontEnd::arguments, "../inputs/", ReportForm::short_form};
inline constexpr RunProfile spdial{FrontEnd::prompted, "../inputs/", ReportForm::long_form};
inline constexpr RunProfile spdial_trace{FrontEnd::silent, "./inputs/", ReportForm::short_form};
inline constexpr RunProfile pape{FrontEnd::prompted, "../inputs/", ReportForm::long_form};
inline constexpr RunProfile pape_batch{FrontEnd::arguments, "./inputs/", ReportForm::short_form};
inline constexpr RunProfile fwa{FrontEnd::arguments, "../inputs/", ReportForm::long_form};
inline constexpr RunProfile fwa_batch{FrontEnd::arguments, "./inputs/", ReportForm::short_form};
inline constexpr RunProfile fwg{FrontEnd::prompted, "../inputs/", ReportForm::long_form};
}  // namespace profiles

// What the driver hands to each pass.
enum class TableSupply {
    inf_zero_diagonal,  // every entry INF, then [i][i] = 0 for i = 1..n
    all_inf,            // every entry INF, the diagonal included
    none,               // an empty table; the pass makes it
};

// The contract between the driver and an algorithm module. Calls come in this order:
// begin_network once, take_arc once per arc line, prepare_run once, run_pass per iteration.
// A module reports bad input by throwing InputError; it is never called inside the timed
// region with anything that can fail other than allocation.
struct AlgorithmModule {
    virtual ~AlgorithmModule() = default;
    virtual void begin_network(std::int32_t n, std::int32_t m) = 0;
    virtual void take_arc(const Arc& arc) = 0;
    virtual void prepare_run() {}
    virtual void run_pass(DistanceTable& table, std::uint32_t& work_counter) = 0;
    virtual TableSupply table_supply() const = 0;
    // Shown after the work counter's label instead of a number when the module keeps no
    // counter (a library's algorithm, e.g. "not counted by LEMON"); empty for a counter.
    virtual std::string_view counter_note() const { return {}; }
};

struct RunTotals {
    std::uint32_t work_counter = 0;  // wraps modulo 2^32; printed as signed
    std::uint32_t last_sum = 0;      // wraps modulo 2^32; printed as signed
    long start_ticks = 0;            // processor time in milliseconds
    long stop_ticks = 0;
};

// Processor time used so far, in milliseconds.
long processor_milliseconds();

// The argument front end's count: leading white space and a sign are accepted and the
// digits up to the first other character are taken ("5abc" gives 5). Throws InputError
// when there is no digit or the value lies outside the 32-bit range.
std::int32_t parse_count_argument(const std::string& text);

// Exit statuses.
inline constexpr int exit_ok = 0;
inline constexpr int exit_usage = 1;
inline constexpr int exit_bad_input = 2;

// Runs one deliverable. `args` are the process arguments after the program name.
int run_benchmark(const RunProfile& profile, AlgorithmModule& module,
                  std::span<const std::string> args, std::istream& in, std::ostream& out,
                  std::ostream& err);

// The same on the process's own arguments and standard streams.
int run_benchmark(const RunProfile& profile, AlgorithmModule& module, int argc, char** argv);

}  // namespace apsp
