// `apsp-gen lifo-hard`: the LIFO search's worst case.
#include <memory>

#include "tools/cli_checks.h"
#include "tools/gen/cli/commands.h"
#include "tools/gen/worst_case.h"

namespace apsp::gen::cli {

void add_lifo_hard_command(CLI::App& app, Tool& tool) {
    struct LifoHardCommand {
        std::int32_t nodes = 0;
        std::string output;
    };
    auto c = std::make_shared<LifoHardCommand>();
    // Worked from the help formula for K = 4: arc 1->2 weighs 2^2 - 2^2 + 1 = 1, arc 1->4 weighs
    // 2^2 - 2^0 + 1 = 4, and pape makes 3 * 2^2 - 4 = 8 improvements over all sources, 3 * 2^1 - 1
    // = 5 from node 1.
    CLI::App* command = app.add_subcommand(
        "lifo-hard",
        "the LIFO search's worst case: complete acyclic network on 1..K, arc i->j of weight "
        "2^(K-i-1) - 2^(K-j) + 1; pape makes 3 * 2^(K-2) - K improvements over all sources "
        "(3 * 2^(K-3) - 1 from node 1), bf a polynomial number; K <= " +
            std::to_string(lifo_hard_max_nodes()));
    // Only 0..INT32_MAX is checked here; the help states the limit from lifo_hard_max_nodes().
    command->add_option("-n,--nodes", c->nodes, "K, the number of nodes")
        ->required()
        ->transform(apsp::cli::integer_in(0, INT32_MAX));
    add_output_option(*command, c->output);
    command->callback([c, &tool] {
        tool.output = c->output;
        const GeneratedNetwork network = lifo_hard(c->nodes);
        write_output(c->output, [&](std::ostream& out) {
            write_network(out, network,
                          {"made by: apsp-gen lifo-hard --nodes " + std::to_string(c->nodes)});
        });
    });
}

}  // namespace apsp::gen::cli
