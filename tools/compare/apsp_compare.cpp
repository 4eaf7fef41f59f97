// apsp-compare: runs the suite's programs on networks through their own front ends and
// prints one table of sums, times and work counters; `apsp-compare scale` runs a scaling
// study on generated networks and plots it.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <filesystem>
#include <iostream>

#include "tools/cli_checks.h"
#include "tools/compare/compare.h"
#include "tools/compare/process.h"
#include "tools/compare/scaling.h"

namespace fs = std::filesystem;
using namespace apsp::compare;
using apsp::cli::integer_in;
using apsp::cli::number_in;

namespace {

// Options shared by the top-level comparison and the scale subcommand; main keeps one instance for
// each, so their defaults can differ. `iterations` stays 0 unless -i is given, because its
// transform accepts only 1 and up.
struct CommonOptions {
    std::vector<std::string> programs;
    std::int32_t iterations = 0;
    double min_time = 0.1;
    double timeout = 30;
    int repeat = 1;
    double memory_limit_mib = 0;
    bool quiet = false;
    std::string bin_dir;
    OutputFiles outputs;
};

// capture_default_str records the value held in `o` at the time of the call, so a caller that
// wants other defaults (as scale does) must set them before calling.
void add_common_options(CLI::App& command, CommonOptions& o) {
    // The suite's program names are the only values -p accepts, through CLI::IsMember.
    std::vector<std::string> names;
    for (const ProgramInfo& program : suite_programs()) {
        names.emplace_back(program.name);
    }
    // One word per -p (spheap,bf), so that the network files after it stay network files.
    command
        .add_option("-p,--programs", o.programs,
                    "programs to run, comma-separated (-p spheap,bf) or -p repeated "
                    "(default: all nine)")
        ->type_name("NAME[,NAME...]")
        ->delimiter(',')
        ->allow_extra_args(false)
        ->check(CLI::IsMember(names));
    // Kept so that --min-time can exclude it: giving both a fixed count and a calibration time is
    // a parse error.
    CLI::Option* iterations =
        command.add_option("-i,--iterations", o.iterations, "a fixed iteration count per run")
            ->transform(integer_in(1, INT32_MAX));
    command
        .add_option("--min-time", o.min_time,
                    "calibrate: raise the count until one run takes this many processor seconds")
        ->capture_default_str()
        ->check(number_in(0.001, 3600))
        ->excludes(iterations);
    // 0 means no timeout, which is why the range starts at 0 and not above it.
    command.add_option("-t,--timeout", o.timeout, "wall-clock seconds per program run (0: none)")
        ->capture_default_str()
        ->check(number_in(0, 1e6));
    command
        .add_option("-r,--repeat", o.repeat,
                    "runs per program and network; the table shows the median and min..max")
        ->capture_default_str()
        ->transform(integer_in(1, 1000));
    // No default is captured: 0 stays the marker that settings_from replaces with the memory
    // available at run time.
    command
        .add_option("--memory-limit", o.memory_limit_mib,
                    "MiB a program may use (default: the memory available now)")
        ->check(number_in(1, 1e12));
    command.add_option("--csv", o.outputs.csv, "write every run as CSV to this file ('-': stdout)");
    command.add_option("--json", o.outputs.json,
                       "write every run as JSON to this file ('-': stdout)");
    command.add_option("--markdown", o.outputs.markdown,
                       "write the table as Markdown ('-': stdout)");
    command.add_flag("-q,--quiet", o.quiet, "no progress lines on standard error");
    // The folder must exist when parsing; whether the programs are inside it is checked later by
    // check_programs.
    command
        .add_option("--bin-dir", o.bin_dir,
                    "folder of the nine programs (default: the folder of apsp-compare)")
        ->check(CLI::ExistingDirectory);
}

// /proc/self/exe links to the running executable, so its parent is the folder the tool was started
// from. When the link cannot be read, the current working directory is used instead, and programs
// and apsp-gen are then looked for there.
fs::path own_folder() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path() : self.parent_path();
}

// The limit is given in MiB and converted to bytes, with the cast dropping any fraction: 1.5 gives
// 1,572,864 bytes. Without --memory-limit, available_memory() is measured at this point.
RunSettings settings_from(const CommonOptions& o, const fs::path& bin_dir) {
    RunSettings settings;
    settings.bin_dir = bin_dir;
    settings.iterations = o.iterations;
    settings.min_time = o.min_time;
    settings.timeout = o.timeout;
    settings.repeat = o.repeat;
    settings.memory_budget = o.memory_limit_mib > 0
                                 ? static_cast<std::uint64_t>(o.memory_limit_mib * 1024 * 1024)
                                 : available_memory();
    return settings;
}

// Each name is searched among the names before it, so "-p bf,spheap,bf" fails on the third name.
// Without -p, every suite program is chosen, in suite_programs() order.
std::vector<std::string> chosen_programs(const CommonOptions& o) {
    if (!o.programs.empty()) {
        for (auto it = o.programs.begin(); it != o.programs.end(); ++it) {
            if (std::find(o.programs.begin(), it, *it) != it) {
                throw std::runtime_error("--programs names " + *it + " twice");
            }
        }
        return o.programs;
    }
    std::vector<std::string> all;
    for (const ProgramInfo& program : suite_programs()) {
        all.emplace_back(program.name);
    }
    return all;
}

// Every chosen program must be present before anything runs.
void check_programs(const fs::path& bin_dir, const std::vector<std::string>& programs) {
    // X_OK asks whether the file can be executed. The check runs before any network is prepared,
    // so a missing program ends the run at once with status 2 from main's catch.
    for (const std::string& program : programs) {
        if (access((bin_dir / program).c_str(), X_OK) != 0) {
            throw std::runtime_error("program '" + program + "' was not found in " +
                                     bin_dir.string() +
                                     ": build the suite first, or pass --bin-dir");
        }
    }
}

// The network files named on the command line; a folder stands for its *.gr files.
std::vector<fs::path> network_files(const std::vector<std::string>& arguments) {
    // Arguments keep their order; files in a folder are sorted by path so that runs come out in a
    // stable order. Only the top level of a folder is read, and an entry named *.gr that is itself
    // a folder is skipped. A missing path or a special file is refused.
    std::vector<fs::path> files;
    for (const std::string& argument : arguments) {
        if (fs::is_directory(argument)) {
            std::vector<fs::path> found;
            for (const auto& entry : fs::directory_iterator(argument)) {
                if (entry.path().extension() == ".gr" && !fs::is_directory(entry.path())) {
                    found.push_back(entry.path());
                }
            }
            std::sort(found.begin(), found.end());
            if (found.empty()) {
                throw std::runtime_error("the folder '" + argument + "' holds no .gr files");
            }
            files.insert(files.end(), found.begin(), found.end());
        } else if (fs::is_regular_file(argument)) {
            files.emplace_back(argument);
        } else {
            throw std::runtime_error("'" + argument + "' is neither a network file nor a folder");
        }
    }
    return files;
}

// Programs and files are checked before any network is prepared, and every network is prepared
// before the first run. Runs go network by network, checking for an interrupt before each one, and
// the results gathered so far are still reported when an interrupt stops the loop.
int compare_networks(const CommonOptions& o, const std::vector<std::string>& arguments) {
    const fs::path bin_dir = o.bin_dir.empty() ? own_folder() : fs::path(o.bin_dir);
    const std::vector<std::string> programs = chosen_programs(o);
    check_programs(bin_dir, programs);
    const std::vector<fs::path> files = network_files(arguments);
    const RunSettings settings = settings_from(o, bin_dir);

    Workspace workspace;
    std::vector<Network> networks;
    for (const fs::path& file : files) {
        networks.push_back(prepare_network(workspace, file, file.filename().string()));
    }
    std::vector<RunRecord> records;
    // For example, 3 networks and 9 programs give 27 runs. `done` counts runs started, so the
    // progress lines read [1/27] to [27/27], or stop short after an interrupt.
    const std::size_t total = networks.size() * programs.size();
    std::size_t done = 0;
    for (std::size_t index = 0; index < networks.size() && !interrupt_requested(); ++index) {
        for (const std::string& program : programs) {
            if (interrupt_requested()) {
                break;
            }
            ++done;
            if (!o.quiet) {
                std::cerr << '[' << done << '/' << total << "] " << program << " on "
                          << networks[index].label << std::endl;
            }
            records.push_back(
                run_program(workspace, networks, index, program_info(program), settings));
        }
    }
    // Reported before the interrupt check, so an interrupted run still prints its partial table.
    report_results(std::cout, records, networks, o.outputs);
    // An interrupt overrides the records' status and returns 130.
    if (interrupt_requested()) {
        return 130;
    }
    return exit_status_for(records);
}

// The options given on the command line itself, not in a subcommand.
std::vector<std::string> top_level_options_given(const CLI::App& app) {
    // Positionals are skipped because network files get their own message in main; --inputs counts
    // as given here.
    std::vector<std::string> given;
    for (const CLI::Option* option : app.get_options()) {
        if (option->count() > 0 && !option->get_positional()) {
            given.push_back(option->get_name());
        }
    }
    return given;
}

}  // namespace

// Builds the top-level command and the scale subcommand, parses, and only then installs interrupt
// handling, so help and bad use never need it. Every exception thrown while checking or running
// ends with status 2.
int main(int argc, char** argv) {
    CLI::App app{
        "Runs the suite's programs on network files through their own front ends and compares "
        "sums, times and work counters."};
    app.footer(
        "Exit status: 0 when every program ran and every sum agrees or differs for a known "
        "reason, 1 when a program fails or a sum differs without one, 2 on bad use. Timeouts, "
        "memory skips and known refusals are shown in the table and do not change it.");
    // Separate from scale_options, so that the scale study can start from lower calibration and
    // timeout defaults.
    CommonOptions compare_options;
    std::vector<std::string> networks;
    add_common_options(app, compare_options);
    app.add_option("networks", networks,
                   "network files or folders of .gr files (default: the bundled inputs/)");
    // The default comes from the build; inputs_option is kept so that its count tells whether
    // --inputs was typed.
    std::string inputs_dir = APSP_BUNDLED_INPUTS;
    CLI::Option* inputs_option =
        app.add_option("--inputs", inputs_dir, "folder of the bundled networks")
            ->capture_default_str()
            ->check(CLI::ExistingDirectory);

    CLI::App* scale = app.add_subcommand(
        "scale", "scaling study: generated networks of growing size, exponents and a log-log plot");
    CommonOptions scale_options;
    // These are set before add_common_options, so the help text shows the study's defaults.
    scale_options.min_time = 0.05;
    scale_options.timeout = 10;
    add_common_options(*scale, scale_options);
    ScaleSettings study;
    bool no_plot = false;
    scale->add_option("--family", study.family, "network family")
        ->capture_default_str()
        ->check(CLI::IsMember({"random", "grid", "complete"}));
    // Giving --sizes excludes --min-n, --max-n and --steps; each size must be at least 2.
    CLI::Option* sizes =
        scale
            ->add_option("--sizes", study.sizes,
                         "explicit sizes: n, or the side of a square grid (instead of "
                         "--min-n, --max-n and --steps)")
            ->delimiter(',')
            ->allow_extra_args(false)
            ->transform(integer_in(2, 2000000));
    scale->add_option("--min-n", study.min_n, "smallest n")
        ->capture_default_str()
        ->transform(integer_in(2, INT32_MAX))
        ->excludes(sizes);
    scale->add_option("--max-n", study.max_n, "largest n")
        ->capture_default_str()
        ->transform(integer_in(2, INT32_MAX))
        ->excludes(sizes);
    scale->add_option("--steps", study.steps, "number of sizes")
        ->capture_default_str()
        ->transform(integer_in(1, 100))
        ->excludes(sizes);
    CLI::Option* degree =
        scale->add_option("--degree", study.degree, "random family: arcs per node")
            ->capture_default_str()
            ->transform(integer_in(1, 100000));
    scale->add_option("--max-weight", study.max_weight, "largest arc weight (smallest is 1)")
        ->capture_default_str()
        ->transform(integer_in(1, INT32_MAX));
    // The full 64-bit range is allowed; integer_in refuses "-1" instead of letting it wrap to the
    // largest seed.
    scale->add_option("--seed", study.seed, "seed passed to apsp-gen")
        ->capture_default_str()
        ->transform(integer_in(0, UINT64_MAX));
    CLI::Option* no_plot_flag = scale->add_flag("--no-plot", no_plot, "do not draw the plot");
    scale->add_option("--plot", study.plot, "file to draw the plot in: .png or .svg")
        ->capture_default_str()
        ->excludes(no_plot_flag);
    scale->add_option("--gnuplot", study.gnuplot, "gnuplot executable")
        ->capture_default_str()
        ->excludes(no_plot_flag);
    scale->add_option("--gen", study.gen, "apsp-gen executable (default: beside apsp-compare)");

    // parse_or_status returns -1 when the run goes on; 0 (help) or 2 (bad use) ends it here.
    if (const int status = apsp::cli::parse_or_status(app, argc, argv); status >= 0) {
        return status;
    }
    catch_interrupts();
    try {
        if (scale->parsed()) {
            // Options before `scale` belong to the comparison and would be ignored.
            const std::vector<std::string> ignored = top_level_options_given(app);
            if (!ignored.empty()) {
                throw std::runtime_error(ignored.front() +
                                         " stands before 'scale'; give the study's options "
                                         "after the word scale");
            }
            if (!networks.empty()) {
                throw std::runtime_error("scale takes no network files");
            }
            // Equal bounds are accepted; only an inverted range is refused.
            if (study.min_n > study.max_n) {
                throw std::runtime_error("--min-n is above --max-n");
            }
            // Only an explicitly given --degree is refused; its default value does no harm to the
            // grid and complete families.
            if (degree->count() > 0 && study.family != "random") {
                throw std::runtime_error("--degree applies to the random family only");
            }
            if (no_plot) {
                study.plot.clear();
            } else {
                // An unknown file type or a missing folder is refused before the study.
                plot_terminals(study.plot);
                // Made absolute first: a bare "plot.png" would otherwise have an empty parent, and
                // is_directory("") is false.
                const fs::path folder = fs::absolute(study.plot).parent_path();
                if (!fs::is_directory(folder)) {
                    throw std::runtime_error("the folder of --plot, " + folder.string() +
                                             ", does not exist");
                }
            }
            const fs::path bin_dir =
                scale_options.bin_dir.empty() ? own_folder() : fs::path(scale_options.bin_dir);
            if (study.gen.empty()) {
                // The default is looked for beside apsp-compare itself, not in --bin-dir.
                study.gen = (own_folder() / "apsp-gen").string();
            }
            if (access(study.gen.c_str(), X_OK) != 0) {
                throw std::runtime_error("apsp-gen was not found at " + study.gen +
                                         ": build the tools, or pass --gen");
            }
            const std::vector<std::string> programs = chosen_programs(scale_options);
            check_programs(bin_dir, programs);
            return run_scaling(study, settings_from(scale_options, bin_dir), programs,
                               scale_options.outputs, scale_options.quiet, std::cout, std::cerr);
        }
        // Without network files, the bundled folder is used. An explicit --inputs together with
        // files would be silently ignored, so that combination is refused.
        if (networks.empty()) {
            networks.push_back(inputs_dir);
        } else if (inputs_option->count() > 0) {
            throw std::runtime_error(
                "--inputs names the default networks; with network files "
                "on the command line it would be ignored");
        }
        return compare_networks(compare_options, networks);
    } catch (const std::exception& e) {
        std::cerr << "apsp-compare: " << e.what() << '\n';
        return 2;
    }
}
