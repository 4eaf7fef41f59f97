// The table model and its two renderers. A table is rows of cells, header first, and one
// alignment letter per column ('l' left, anything else right; right beyond the letters).
// Cells are shown through printable(): a newline or control character in a name can neither
// split a row nor reach the terminal, and columns are padded by display width, so non-ASCII
// names stay aligned.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace apsp::compare {

using Rows = std::vector<std::vector<std::string>>;

struct Table {
    Rows rows;
    std::string align;
};

// Aligned text with a line of dashes under the header.
void print_aligned_table(std::ostream& out, const Rows& rows, const std::string& align);
// A Markdown table. Every cell is text (markdown_text escapes it), except in the columns
// marked 'm' in `markdown_columns`, whose cells below the header are Markdown of our own.
void print_markdown_table(std::ostream& out, const Rows& rows, const std::string& align,
                          const std::string& markdown_columns = "");

}  // namespace apsp::compare
