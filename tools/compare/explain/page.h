// The page that plays a search (`apsp-compare explain --html`) and the step table
// (`explain --trace`), both made from the recorded steps of counting.h.
//
// explain.html is one self-contained file: the steps are JSON in a data block (every text from
// outside goes in as data and is shown as text), the script and the style are inline and
// carry a nonce drawn for each page, and a Content-Security-Policy allows nothing else: no
// request, no other script.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/compare/explain/counting.h"
#include "tools/compare/explain/layout.h"

namespace apsp::compare::explain {

struct PageInput {
    std::string network_label;      // the network file's name
    std::string coordinates_label;  // the coordinates file's name, if one was given
    std::string command;
    std::string warning;  // arc lines read otherwise than written (NetworkArcs::warning)
    const NetworkArcs* network = nullptr;
    const Layout* layout = nullptr;
    std::int32_t source = 1;
    StepLimits limits;
    std::vector<StepTrace> traces;  // one per program, in the order shown
};

std::string explain_page(const PageInput& input);

// The largest network the page plays: a larger page would not open in a browser (a grid of
// 1000 x 1000 nodes makes a page of 123 MB). `--html` refuses more nodes or arc lines before
// any counting.
inline constexpr std::int32_t page_nodes = 100000;
inline constexpr std::size_t page_arcs = 400000;

// The bytes the page takes while it is made, about: its data as JSON values and as text.
std::uint64_t page_bytes(std::int32_t n, std::size_t arcs, std::size_t programs,
                         const StepLimits& limits);

// The networks up to this many nodes have a step table.
inline constexpr std::int32_t trace_nodes = 30;

// One program's steps as a table, one line per kept step (0: before the first), with the
// node taken out, the labels it changed, the work counter, the container and every node's
// label with its predecessor: Markdown for print, or CSV. The steps with arc steps also have
// a line per sub-step ("7.0": the node taken out, "7.1", "7.2": each arc it examines), with
// the line of the pseudocode it executes and its caption: in CSV before the step's own line,
// with every column (the step's own line has the line and the caption of taking the node
// out); in Markdown as a second table.
std::string step_table(const StepTrace& trace, std::int32_t n, bool csv);

}  // namespace apsp::compare::explain
