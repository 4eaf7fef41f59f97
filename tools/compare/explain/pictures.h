// The pictures of `apsp-compare explain`: one per program with every node coloured by how
// often the program scanned it, all on one logarithmic colour scale; a panel of all programs
// side by side; and progress.png, the number of nodes not yet final against the step count
// for the traced source. The nodes stand at their layout's places, or, without a layout, in a
// chart of the nodes sorted by scans (the caller gives a network of up to sketch_nodes nodes
// its sketch_layout instead). Up to sketch_nodes nodes, each node carries its number and each
// arc is an arrow with its weight. Only numbers go into the data files; names reach the
// scripts through gnuplot_quoted.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/compare/explain/counting.h"
#include "tools/compare/explain/layout.h"
#include "tools/compare/present/gnuplot.h"

namespace apsp::compare::explain {

struct PictureInput {
    std::string network_label;
    const NetworkArcs* network = nullptr;
    const Layout* layout = nullptr;
    std::int32_t source = 0;  // 0: every source
    std::int32_t traced = 1;
    const std::vector<NodeCounts>* counts = nullptr;
    bool own_scale = false;  // each program on its own colour scale, not one for all
};

// PROGRAM.png and PROGRAM.svg per program, panel.png, progress.png.
std::vector<Plot> explain_plots(const PictureInput& input);

}  // namespace apsp::compare::explain
