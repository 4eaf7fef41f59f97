// `apsp-gen random`: n nodes and m distinct random arcs.
#include <memory>

#include "tools/cli_checks.h"
#include "tools/gen/cli/commands.h"

namespace apsp::gen::cli {

void add_random_command(CLI::App& app, Tool& tool) {
    struct RandomCommand {
        GenOptions options;
        std::string output;
    };
    auto c = std::make_shared<RandomCommand>();
    c->options.family = Family::random;
    CLI::App* random = app.add_subcommand("random", "n nodes and m distinct random arcs");
    // -n is at least 1 and -m at least 0; whether m distinct arcs fit among n nodes is not checked
    // here.
    random->add_option("-n,--nodes", c->options.nodes, "number of nodes")
        ->required()
        ->transform(apsp::cli::integer_in(1, INT32_MAX));
    random
        ->add_option("-m,--arcs", c->options.arcs,
                     "number of distinct arcs (self-loops not included)")
        ->required()
        ->transform(apsp::cli::integer_in(0, INT32_MAX));
    // The flag is stored in GenOptions, so it reaches generate and describe along with the other
    // options.
    random->add_flag("--connected", c->options.connected,
                     "start with a cycle through every node so that every node reaches every node");
    add_weight_options(*random, c->options);
    add_output_option(*random, c->output);
    random->callback([c, &tool] {
        tool.output = c->output;
        // Generated in full before write_output runs, so nothing is written if generation throws.
        const GeneratedNetwork network = generate(c->options);
        write_output(c->output, [&](std::ostream& out) {
            write_network(out, network, {"made by: " + describe(c->options)});
        });
    });
}

}  // namespace apsp::gen::cli
