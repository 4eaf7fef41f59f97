// `apsp-compare scale`: a scaling study on generated networks of growing size, its growth
// exponents and a log-log plot.
#include <algorithm>
#include <iostream>
#include <memory>

#include "tools/cli_checks.h"
#include "tools/compare/cli/commands.h"
#include "tools/compare/modes.h"
#include "tools/compare/present/gnuplot.h"

namespace apsp::compare::cli {

namespace fs = std::filesystem;
using apsp::cli::integer_in;

namespace {

struct ScaleCommand {
    CLI::App* app = nullptr;
    CommonOptions options;
    ScaleSettings settings;
    ResultOutputs outputs;
    bool no_plot = false;
    CLI::Option* degree = nullptr;
};

// Each size is searched for among the sizes before it, so the second copy throws: with --sizes
// 10,20,10 the third entry finds 10 at the first and "--sizes names 10 twice" is raised. --degree
// is checked by whether it was given, not by its value.
void check_series(const ScaleCommand& c) {
    const ScaleSettings& study = c.settings;
    for (auto it = study.sizes.begin(); it != study.sizes.end(); ++it) {
        if (std::find(study.sizes.begin(), it, *it) != it) {
            throw std::runtime_error("--sizes names " + std::to_string(*it) + " twice");
        }
    }
    if (study.min_n > study.max_n) {
        throw std::runtime_error("--min-n is above --max-n");
    }
    if (c.degree->count() > 0 && study.family != "random") {
        throw std::runtime_error("--degree applies to the random family only");
    }
}

// An unknown file type, a missing folder or a control character in the name is refused
// before the study.
void check_plot_file(const std::string& plot) {
    // plot_terminals is called only for its check; its result is not used here, so an unknown file
    // type throws before the study starts.
    apsp::cli::check_plain_path("--plot", plot);
    plot_terminals(plot);
    // Made absolute first so a bare name such as "scaling.png" has the current folder as its
    // parent instead of an empty path, which is_directory would refuse.
    const fs::path folder = fs::absolute(plot).parent_path();
    if (!fs::is_directory(folder)) {
        throw std::runtime_error("the folder of --plot, " + folder.string() + ", does not exist");
    }
}

// Every check of the options, the output names, the series and the plot file runs before apsp-gen
// or any program is looked for, so bad use is refused before anything starts.
int run_scale_command(ScaleCommand& c) {
    settle_sampling_options(*c.app, c.options);
    ScaleSettings& study = c.settings;
    // An empty plot file is the sign of no plot, which the plot-file check below relies on.
    if (c.no_plot) {
        c.outputs.plot.file.clear();
    }
    refuse_shared_outputs(c.outputs);
    check_series(c);
    if (!c.outputs.plot.file.empty()) {
        check_plot_file(c.outputs.plot.file);
    }
    const fs::path bin_dir = bin_folder(c.options.bin_dir);
    // The resolved path replaces the option's value, so run_scaling receives the apsp-gen that
    // check_gen accepted.
    study.gen = gen_executable(study.gen);
    check_gen(study.gen, "build the tools, or pass --gen");
    const ProgramChoice chosen = chosen_programs(c.options);
    check_programs(bin_dir, chosen.names, chosen.catalogue);
    return run_scaling(study, settings_from(c.options, bin_dir, chosen.catalogue), chosen.names,
                       c.outputs, c.options.quiet, std::cout, std::cerr);
}

}  // namespace

void add_scale_command(CLI::App& app, Tool& tool) {
    // The callback runs after this function returns, so the command's state lives in a shared
    // object the lambda keeps a copy of; the options bound below write straight into its fields.
    auto c = std::make_shared<ScaleCommand>();
    c->app = app.add_subcommand(
        "scale", "scaling study: generated networks of growing size, exponents and a log-log plot");
    CLI::App& scale = *c->app;
    c->outputs.command = tool.command;
    // A series of small networks: shorter calibration and time limit than a comparison's.
    c->options.limits.min_time = 0.05;
    c->options.limits.timeout = 10;
    c->outputs.plot.file = "scaling.png";
    add_common_options(scale, c->options, c->outputs.files);
    ScaleSettings& study = c->settings;
    scale.add_option("--family", study.family, "network family")
        ->capture_default_str()
        ->check(apsp::cli::one_of({"random", "grid", "complete"}));
    // Kept so that --min-n, --max-n and --steps can exclude it.
    CLI::Option* sizes =
        scale
            .add_option("--sizes", study.sizes,
                        "explicit sizes: n, or the side of a square grid (instead of "
                        "--min-n, --max-n and --steps)")
            ->delimiter(',')
            ->allow_extra_args(false)
            ->transform(integer_in(2, 2000000));
    scale.add_option("--min-n", study.min_n, "smallest n")
        ->capture_default_str()
        ->transform(integer_in(2, INT32_MAX))
        ->excludes(sizes);
    scale.add_option("--max-n", study.max_n, "largest n")
        ->capture_default_str()
        ->transform(integer_in(2, INT32_MAX))
        ->excludes(sizes);
    scale.add_option("--steps", study.steps, "number of sizes")
        ->capture_default_str()
        ->transform(integer_in(1, 100))
        ->excludes(sizes);
    // Kept so check_series can tell whether --degree was given.
    c->degree = scale.add_option("--degree", study.degree, "random family: arcs per node")
                    ->capture_default_str()
                    ->transform(integer_in(1, 100000));
    scale.add_option("--max-weight", study.max_weight, "largest arc weight (smallest is 1)")
        ->capture_default_str()
        ->transform(integer_in(1, INT32_MAX));
    scale.add_option("--seed", study.seed, "seed passed to apsp-gen")
        ->capture_default_str()
        ->transform(integer_in(0, UINT64_MAX));
    // --plot and --gnuplot exclude this flag, so CLI11 refuses them together.
    CLI::Option* no_plot_flag = scale.add_flag("--no-plot", c->no_plot, "do not draw the plot");
    scale.add_option("--plot", c->outputs.plot.file, "file to draw the plot in: .png or .svg")
        ->capture_default_str()
        ->excludes(no_plot_flag);
    scale.add_option("--gnuplot", c->outputs.report.gnuplot, "gnuplot executable")
        ->capture_default_str()
        ->excludes(no_plot_flag);
    scale.add_option("--gen", study.gen, "apsp-gen executable (default: beside apsp-compare)");
    scale.add_flag("--summary", c->outputs.summary, "print the summary after the table");
    scale.add_option(
        "--report", c->outputs.report.folder,
        "write report.md and report.html with the table, the summary and plots into this folder");
    // tool is captured by reference, so it must outlive parsing; options placed before the
    // subcommand word are refused first.
    scale.callback([&tool, c] {
        refuse_options_before(*c->app);
        tool.status = run_scale_command(*c);
    });
}

}  // namespace apsp::compare::cli
