// `apsp-gen fifo-hard`: the FIFO search's worst case.
#include <memory>

#include "tools/cli_checks.h"
#include "tools/gen/cli/commands.h"
#include "tools/gen/worst_case.h"

namespace apsp::gen::cli {

void add_fifo_hard_command(CLI::App& app, Tool& tool) {
    struct FifoHardCommand {
        std::int32_t nodes = 0;
        std::string output;
    };
    auto c = std::make_shared<FifoHardCommand>();
    // Worked from the help formula for N = 4: bf makes C(4,2) + C(5,4) = 6 + 5 = 11 improvements
    // over all sources and pape C(5,3) = 10.
    CLI::App* command = app.add_subcommand(
        "fifo-hard",
        "the FIFO search's worst case: complete acyclic network on 1..N, arc i->j of weight "
        "D(N+1-i) - D(N+1-j) - (N+1-j) with D(t) = t(t+1)/2, heads listed downwards; bf "
        "makes C(N,2) + C(N+1,4) improvements over all sources ((N-1) + C(N,3) from node 1, "
        "about N*m/3), pape C(N+1,3); N <= " +
            std::to_string(fifo_hard_max_nodes()));
    // Here --nodes is checked only against 0..INT32_MAX; the limit printed in the help comes from
    // fifo_hard_max_nodes().
    command->add_option("-n,--nodes", c->nodes, "N, the number of nodes")
        ->required()
        ->transform(apsp::cli::integer_in(0, INT32_MAX));
    add_output_option(*command, c->output);
    command->callback([c, &tool] {
        tool.output = c->output;
        const GeneratedNetwork network = fifo_hard(c->nodes);
        write_output(c->output, [&](std::ostream& out) {
            // The node count is the only option, so the made-by line is built here from it alone,
            // e.g. "made by: apsp-gen fifo-hard --nodes 4".
            write_network(out, network,
                          {"made by: apsp-gen fifo-hard --nodes " + std::to_string(c->nodes)});
        });
    });
}

}  // namespace apsp::gen::cli
