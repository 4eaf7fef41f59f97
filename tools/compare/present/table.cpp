#include "tools/compare/present/table.h"

#include <algorithm>
#include <ostream>

#include "tools/compare/present/markup.h"
#include "tools/compare/text.h"

namespace apsp::compare {

void print_aligned_table(std::ostream& out, const Rows& given, const std::string& align) {
    if (given.empty()) {
        return;
    }
    Rows rows = given;
    for (auto& row : rows) {
        for (std::string& cell : row) {
            cell = printable(cell);
        }
    }
    std::vector<std::size_t> width(rows[0].size(), 0);
    for (const auto& row : rows) {
        for (std::size_t c = 0; c < row.size() && c < width.size(); ++c) {
            width[c] = std::max(width[c], display_width(row[c]));
        }
    }
    const auto left = [&](std::size_t c) { return c < align.size() && align[c] == 'l'; };
    for (std::size_t r = 0; r < rows.size(); ++r) {
        std::string line;
        for (std::size_t c = 0; c < rows[r].size() && c < width.size(); ++c) {
            const std::string& cell = rows[r][c];
            const std::string pad(width[c] - display_width(cell), ' ');
            line += left(c) ? cell + pad : pad + cell;
            line += "  ";
        }
        while (!line.empty() && line.back() == ' ') {
            line.pop_back();
        }
        out << line << '\n';
        if (r == 0) {
            std::size_t total = 0;
            for (std::size_t c = 0; c < width.size(); ++c) {
                total += width[c] + (c + 1 < width.size() ? 2 : 0);
            }
            out << std::string(total, '-') << '\n';
        }
    }
}

void print_markdown_table(std::ostream& out, const Rows& rows, const std::string& align,
                          const std::string& markdown_columns) {
    for (std::size_t r = 0; r < rows.size(); ++r) {
        out << '|';
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            const bool markdown =
                r > 0 && c < markdown_columns.size() && markdown_columns[c] == 'm';
            out << ' ' << (markdown ? printable(rows[r][c]) : markdown_text(rows[r][c])) << " |";
        }
        out << '\n';
        if (r == 0) {
            out << '|';
            for (std::size_t c = 0; c < rows[r].size(); ++c) {
                out << (c < align.size() && align[c] == 'l' ? "---|" : "---:|");
            }
            out << '\n';
        }
    }
}

}  // namespace apsp::compare
