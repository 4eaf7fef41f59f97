// `apsp-gen grid`: rows x cols nodes, arcs both ways between neighbours.
#include <memory>

#include "tools/cli_checks.h"
#include "tools/gen/cli/commands.h"

namespace apsp::gen::cli {

void add_grid_command(CLI::App& app, Tool& tool) {
    struct GridCommand {
        GenOptions options;
        std::string output;
    };
    auto c = std::make_shared<GridCommand>();
    // The family is fixed before parsing, so generate and describe treat these options as a grid
    // whatever else GenOptions holds.
    c->options.family = Family::grid;
    CLI::App* grid =
        app.add_subcommand("grid", "rows x cols nodes, arcs both ways between neighbours");
    // Rows and columns are each at least 1, so the smallest grid is a single node.
    grid->add_option("--rows", c->options.rows, "number of rows")
        ->required()
        ->transform(apsp::cli::integer_in(1, INT32_MAX));
    grid->add_option("--cols", c->options.cols, "number of columns")
        ->required()
        ->transform(apsp::cli::integer_in(1, INT32_MAX));
    add_weight_options(*grid, c->options);
    add_output_option(*grid, c->output);
    grid->callback([c, &tool] {
        tool.output = c->output;
        // Generated in full before write_output is called, so a failure in generation opens no
        // output.
        const GeneratedNetwork network = generate(c->options);
        write_output(c->output, [&](std::ostream& out) {
            write_network(out, network, {"made by: " + describe(c->options)});
        });
    });
}

}  // namespace apsp::gen::cli
