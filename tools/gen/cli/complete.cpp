// `apsp-gen complete`: an arc between every ordered pair of nodes.
#include <memory>

#include "tools/cli_checks.h"
#include "tools/gen/cli/commands.h"

namespace apsp::gen::cli {

// The command's options live in a shared_ptr that the callback captures by value, so the fields
// CLI11 fills while parsing still exist when the callback runs after this function has returned.
void add_complete_command(CLI::App& app, Tool& tool) {
    struct CompleteCommand {
        GenOptions options;
        std::string output;
    };
    auto c = std::make_shared<CompleteCommand>();
    c->options.family = Family::complete;
    CLI::App* complete =
        app.add_subcommand("complete", "an arc between every ordered pair of nodes");
    complete->add_option("-n,--nodes", c->options.nodes, "number of nodes")
        ->required()
        ->transform(apsp::cli::integer_in(1, INT32_MAX));
    add_weight_options(*complete, c->options);
    add_output_option(*complete, c->output);
    complete->callback([c, &tool] {
        tool.output = c->output;
        // tool.output is set before anything can fail, so main can name the file; the network is
        // generated in full before write_output opens any output.
        const GeneratedNetwork network = generate(c->options);
        write_output(c->output, [&](std::ostream& out) {
            write_network(out, network, {"made by: " + describe(c->options)});
        });
    });
}

}  // namespace apsp::gen::cli
