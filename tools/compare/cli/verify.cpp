// `apsp-compare verify`: the user's own program against spheap on the verification set.
#include "tools/compare/verify.h"

#include <iostream>
#include <memory>
#include <sstream>

#include "tools/cli_checks.h"
#include "tools/compare/cli/commands.h"

namespace apsp::compare::cli {

namespace fs = std::filesystem;

namespace {

// Shared between the callback and run_verify_command; CLI11 writes the parsed values into these
// fields.
struct VerifyCommand {
    CLI::App* app = nullptr;
    OwnProgramOptions own;
    VerifySettings settings;  // the folders are filled in after parsing
    std::string keep;
    std::string bin_dir;
    std::string gen;
    bool quiet = false;
};

// The list of names starts with spheap, the reference, then each user program: programs a and b
// give {"spheap", "a", "b"}, so every one is checked to be present before verify_programs runs
// anything.
int run_verify_command(VerifyCommand& c) {
    const std::vector<OwnProgram> programs = named_programs(c.own);
    if (programs.empty()) {
        throw std::runtime_error("verify needs a program: NAME=COMMAND or --program-file FILE");
    }
    VerifySettings& settings = c.settings;
    settings.bin_dir = fs::absolute(bin_folder(c.bin_dir));
    std::vector<std::string> names = {"spheap"};
    for (const OwnProgram& program : programs) {
        names.push_back(program.name);
    }
    check_programs(settings.bin_dir, names, catalogue_with(programs));
    settings.gen = gen_executable(c.gen);
    check_gen(settings.gen, "build the tools, or pass --gen");
    settings.inputs = APSP_BUNDLED_INPUTS;
    settings.keep = c.keep;
    // With --quiet the progress goes to a string stream that is discarded, so verify_programs
    // always has a stream to write to.
    std::ostringstream silent;
    return verify_programs(programs, settings, std::cout, c.quiet ? silent : std::cerr);
}

}  // namespace

void add_verify_command(CLI::App& app, Tool& tool) {
    auto c = std::make_shared<VerifyCommand>();
    c->app = app.add_subcommand(
        "verify",
        "check your own program's sums against spheap's on each network of a fixed "
        "verification set (the bundled networks, every family, the cases that break "
        "shortest-path code), and cut a failing case down to a small failing network");
    // At most one positional program; --program-file may give the programs instead, and
    // run_verify_command refuses when neither gives any.
    c->app->add_option("program", c->own.named, "NAME=COMMAND, as --program takes it")
        ->type_name("NAME=COMMAND")
        ->expected(0, 1);
    c->app->add_option("--program-file", c->own.file, "verify the programs of a JSON array")
        ->check(CLI::ExistingFile);
    c->app->add_option("-t,--timeout", c->settings.timeout, "wall-clock seconds per run (0: none)")
        ->capture_default_str()
        ->check(apsp::cli::number_in(0, 1e6));
    c->app->add_option("--keep", c->keep,
                       "copy the networks of the failing cases and the smallest failing network "
                       "into this folder");
    c->app
        ->add_option("--cut-runs", c->settings.cut_runs,
                     "runs of the program allowed for cutting the failing cases down (0: none)")
        ->capture_default_str()
        ->transform(apsp::cli::integer_in(0, 1000000));
    c->app
        ->add_option("--bin-dir", c->bin_dir,
                     "folder of the nine programs (default: the folder of apsp-compare)")
        ->check(CLI::ExistingDirectory);
    c->app->add_option("--gen", c->gen, "apsp-gen executable (default: beside apsp-compare)");
    c->app->add_flag("-q,--quiet", c->quiet, "no progress lines on standard error");
    c->app->footer("Exit status: 0 when every case passes, 1 when any fails, 2 on bad use.");
    c->app->callback([&tool, c] {
        refuse_options_before(*c->app);
        tool.status = run_verify_command(*c);
    });
}

}  // namespace apsp::compare::cli
