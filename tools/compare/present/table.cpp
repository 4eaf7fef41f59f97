/*
 * Turns the typed cells of a Table into text and into JSON. cell_text picks the cell's form, which
 * is its own or else its column's, and formats one of three things: a value, an interval that
 * stands alone, or the cell's words. It then appends the mark's words. text_rows and alignment
 * flatten a table into strings and 'l'/'r' letters; print_aligned_table pads those by display
 * width after passing each cell through printable. print_markdown_table escapes every cell except
 * a note, and table_json writes the raw values instead of the formatted text.
 */
#include "tools/compare/present/table.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <ostream>

#include "tools/compare/present/format.h"
#include "tools/compare/present/markup.h"
#include "tools/compare/text.h"

namespace apsp::compare {

namespace {

// Words, names, counts of a total, fine intervals and verdicts align left; every other form aligns
// right. column() stores the answer in Column::left, so no renderer decides alignment itself.
bool left_form(Form form) {
    switch (form) {
        case Form::text:
        case Form::note:
        case Form::program:
        case Form::network:
        case Form::count_of:
        case Form::fine_interval:
        case Form::verdict:
            return true;
        default:
            return false;
    }
}

// snprintf into a fixed buffer, so output longer than 63 characters is cut rather than overrun.
// The format must take exactly one double.
std::string printed(const char* format, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// The same as the one-value form, but the format must take exactly two doubles: low, then high.
std::string printed(const char* format, double low, double high) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, format, low, high);
    return buffer;
}

// The parts one after the other (appended piece by piece: g++ 12 warns falsely, -Wrestrict,
// on "literal" + a temporary string).
std::string joined(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (const std::string_view part : parts) {
        text += part;
    }
    return text;
}

// Three figures or so: 0.812, 1.38, 12.4, 135.
std::string figure(double x) {
    // The precision drops as the magnitude grows. 12.44 is under 100, so "%.1f" gives "12.4";
    // 135.2 takes "%.0f" and gives "135"; 9.999 takes "%.2f" and prints "10.00". Negative values
    // always fall in the first branch.
    return printed(x < 10 ? "%.2f" : x < 100 ? "%.1f" : "%.0f", x);
}

// The words appended to a cell's readable text. Mark::none and Mark::fastest add nothing here,
// though mark_name still names fastest for the JSON.
const char* mark_text(Mark mark) {
    switch (mark) {
        case Mark::tied:
            return "(tie)";
        case Mark::wrong_sum:
            return "WRONG SUM";
        case Mark::process_time:
            return "(process)";
        case Mark::less_certain:
            return "(less certain)";
        case Mark::none:
        case Mark::fastest:
            break;
    }
    return "";
}

// The JSON's name for a mark. Mark::none gives "", but table_json only asks for the name when the
// mark is not none.
const char* mark_name(Mark mark) {
    switch (mark) {
        case Mark::fastest:
            return "fastest";
        case Mark::tied:
            return "tied";
        case Mark::wrong_sum:
            return "wrong sum";
        case Mark::process_time:
            return "process time";
        case Mark::less_certain:
            return "less certain";
        case Mark::none:
            break;
    }
    return "";
}

// A number in its form, with its interval where the form shows it inline.
std::string value_text(Form form, Unit unit, const Cell& cell) {
    // Reached only when cell.value is set, because cell_text checks it first, so the dereference
    // holds. x is the "x" prefix for the figure forms. cell_text passes Unit::none for a cell with
    // its own form, so such a cell never gets the prefix.
    const double value = *cell.value;
    const std::string x = unit == Unit::multiple ? "x" : "";
    switch (form) {
        case Form::count:
            // The stored double is truncated toward zero back to a whole number.
            return std::to_string(static_cast<std::int64_t>(value));
        case Form::count_of:
            // A count_of cell without a total reads "of 0". For example, value 2 with of = 3 gives
            // "2 of 3".
            return std::to_string(static_cast<std::int64_t>(value)) + " of " +
                   std::to_string(cell.of.value_or(0));
        case Form::seconds: {
            // A bound cell holds a time below the clock's step, and reads "<" before the number.
            std::string text = cell.bound ? "<" : "";
            text += format_seconds(value);
            if (cell.interval) {
                text += " [" + format_seconds(cell.interval->low) + ".." +
                        format_seconds(cell.interval->high) + "]";
            }
            return text;
        }
        case Form::multiple: {
            std::string text = multiple_text(value);
            if (cell.interval) {
                // The choice rests on the high end only. Below 9.95 the bounds take one decimal,
                // as in " [1.6-2.3]". From 9.95 up, a one-decimal bound would print as 10.0 or
                // more, so the bounds print whole, as in " [12-15]".
                text += printed(cell.interval->high < 9.95 ? " [%.1f-%.1f]" : " [%.0f-%.0f]",
                                cell.interval->low, cell.interval->high);
            }
            return text;
        }
        case Form::ratio: {
            std::string text = printed("%.2f", value);
            // A point interval, where low is not below high, is left off; only an interval with
            // some width is shown beside the ratio.
            if (cell.interval && cell.interval->low < cell.interval->high) {
                text += printed(" [%.2f-%.2f]", cell.interval->low, cell.interval->high);
            }
            return text;
        }
        case Form::fine_ratio:
            return printed("%.3f", value);
        case Form::figure:
            return x + figure(value);
        case Form::work:
            return work_text(static_cast<std::uint32_t>(value));
        case Form::mebibytes:
            return printed("%.1f", value);
        case Form::exponent:
            return printed("%.2f", value);
        case Form::text:
        case Form::note:
        case Form::program:
        case Form::network:
        case Form::verdict:
        case Form::fine_interval:
        case Form::figure_interval:
        case Form::figure_range:
            // The word forms and the forms for a lone interval have no format of their own for a
            // value. Their values fall through to number_text.
            break;
    }
    return apsp::compare::number_text(value);
}

// An interval that stands alone in its cell.
std::string interval_text(Form form, Unit unit, const Cell& cell) {
    // Reached only when cell.interval is set and cell.value is not.
    const stats::Interval& interval = *cell.interval;
    const std::string x = unit == Unit::multiple ? "x" : "";
    switch (form) {
        case Form::fine_interval: {
            std::string text = printed("[%.3f-%.3f]", interval.low, interval.high);
            // Coverage is a fraction printed as a percentage: 0.9 gives " 90 %", and "%%" prints
            // the literal sign. views.cpp sets it only where the level asked for was not reached.
            if (cell.coverage) {
                text += printed(" %.0f %%", *cell.coverage * 100);
            }
            return text;
        }
        case Form::figure_interval:
            return joined({"[", figure(interval.low), "-", figure(interval.high), "]"});
        case Form::figure_range:
            // With Unit::multiple the prefix goes before both ends, as in "x1.18..x1.26". Without
            // it the range reads "1.18..1.26".
            return joined({x, figure(interval.low), "..", x, figure(interval.high)});
        default:
            // Any other form shows "[low, high]" through number_text.
            return joined({"[", apsp::compare::number_text(interval.low), ", ",
                           apsp::compare::number_text(interval.high), "]"});
    }
}

}  // namespace

Column column(std::string key, std::string title, Form form, Unit unit) {
    // An explicit unit wins; otherwise the unit follows the form. Form::fine_interval gives
    // Unit::ratio, and Form::count stays Unit::none. The unit decides the "x" prefix and the
    // JSON's "unit" entry.
    if (unit == Unit::none) {
        unit = form == Form::seconds     ? Unit::seconds
               : form == Form::mebibytes ? Unit::mebibytes
               : form == Form::multiple  ? Unit::multiple
               : form == Form::ratio || form == Form::fine_ratio || form == Form::fine_interval
                   ? Unit::ratio
                   : Unit::none;
    }
    return {std::move(key), std::move(title), form, unit, left_form(form)};
}

Cell text_cell(std::string text, Mark mark) {
    Cell cell;
    cell.text = std::move(text);
    cell.mark = mark;
    return cell;
}

Cell number_cell(double value, Mark mark) {
    Cell cell;
    cell.value = value;
    cell.mark = mark;
    return cell;
}

Cell number_cell(double value, const stats::Interval& interval, Mark mark) {
    // Builds on the plain number cell, so the value and mark are set the same way, then adds the
    // interval.
    Cell cell = number_cell(value, mark);
    cell.interval = interval;
    return cell;
}

Cell count_cell(std::int64_t value) {
    // A count is stored as a double. value_text and table_json cast it back to a 64-bit integer,
    // which is exact up to 2^53.
    return number_cell(static_cast<double>(value));
}

// An interval with no value; cell_text therefore sends it to interval_text.
Cell interval_cell(const stats::Interval& interval) {
    Cell cell;
    cell.interval = interval;
    return cell;
}

// Linear search by key, where the first match wins. It returns std::string::npos, the largest
// size_t, when no column has that key.
std::size_t column_index(const Table& table, std::string_view key) {
    for (std::size_t c = 0; c < table.columns.size(); ++c) {
        if (table.columns[c].key == key) {
            return c;
        }
    }
    return std::string::npos;
}

// Returns the first table with that name. The pointer points into the vector and stays valid only
// while the vector is not resized.
const Table* find_table(const std::vector<Table>& tables, std::string_view name) {
    for (const Table& table : tables) {
        if (table.name == name) {
            return &table;
        }
    }
    return nullptr;
}

Form form_of(const Column& column, const Cell& cell) {
    return cell.form.value_or(column.form);
}

std::string cell_text(const Column& column, const Cell& cell) {
    const Form form = form_of(column, cell);
    // A cell with its own form drops the column's unit. A seconds cell in a multiple column
    // therefore gets no "x" prefix.
    const Unit unit = cell.form ? Unit::none : column.unit;
    // Precedence is a value, then a lone interval, then the text. A cell holding both a value and
    // text shows only the value.
    std::string text = cell.value      ? value_text(form, unit, cell)
                       : cell.interval ? interval_text(form, unit, cell)
                                       : cell.text;
    const std::string mark = mark_text(cell.mark);
    if (!mark.empty()) {
        // The mark follows after one space, or stands alone when the text is empty. An empty
        // wrong-sum cell therefore reads just "WRONG SUM".
        text += (text.empty() ? "" : " ") + mark;
    }
    return text;
}

// Some forms share a JSON name: ratio and fine_ratio both give "ratio", and fine_interval and
// figure_interval both give "interval". Any value outside the enum gives "?".
const char* form_name(Form form) {
    switch (form) {
        case Form::text:
            return "text";
        case Form::note:
            return "note";
        case Form::program:
            return "program";
        case Form::network:
            return "network";
        case Form::count:
            return "count";
        case Form::count_of:
            return "count of";
        case Form::seconds:
            return "seconds";
        case Form::multiple:
            return "multiple";
        case Form::ratio:
        case Form::fine_ratio:
            return "ratio";
        case Form::fine_interval:
        case Form::figure_interval:
            return "interval";
        case Form::figure:
            return "number";
        case Form::figure_range:
            return "range";
        case Form::work:
            return "work";
        case Form::mebibytes:
            return "mebibytes";
        case Form::exponent:
            return "exponent";
        case Form::verdict:
            return "verdict";
    }
    return "?";
}

// Unit::none gives "", and table_json leaves the unit out for it.
const char* unit_name(Unit unit) {
    switch (unit) {
        case Unit::none:
            return "";
        case Unit::seconds:
            return "s";
        case Unit::mebibytes:
            return "MiB";
        case Unit::multiple:
            return "multiple of the fastest";
        case Unit::ratio:
            return "ratio";
    }
    return "";
}

// Row 0 is the header. Each data row holds at most one text per column, so a row longer than the
// columns is cut and a shorter row stays short.
Rows text_rows(const Table& table) {
    Rows rows(1);
    for (const Column& column : table.columns) {
        rows[0].push_back(column.title);
    }
    for (const std::vector<Cell>& row : table.rows) {
        std::vector<std::string> texts;
        for (std::size_t c = 0; c < row.size() && c < table.columns.size(); ++c) {
            texts.push_back(cell_text(table.columns[c], row[c]));
        }
        rows.push_back(std::move(texts));
    }
    return rows;
}

// One letter per column in column order: 'l' for a left-aligned column, 'r' otherwise.
std::string alignment(const Table& table) {
    std::string align;
    for (const Column& column : table.columns) {
        align += column.left ? 'l' : 'r';
    }
    return align;
}

void print_aligned_table(std::ostream& out, const Table& table) {
    print_aligned_table(out, text_rows(table), alignment(table));
}

void print_aligned_table(std::ostream& out, const Rows& given, const std::string& align) {
    // With no rows at all there is no header to size the columns, so nothing is printed.
    if (given.empty()) {
        return;
    }
    // Works on a copy, so printable() leaves the caller's rows unchanged. The widths are then
    // measured on the escaped text that will actually be printed.
    Rows rows = given;
    for (auto& row : rows) {
        for (std::string& cell : row) {
            cell = printable(cell);
        }
    }
    // The header row fixes the number of columns; cells past that count in later rows are never
    // printed.
    std::vector<std::size_t> width(rows[0].size(), 0);
    for (const auto& row : rows) {
        for (std::size_t c = 0; c < row.size() && c < width.size(); ++c) {
            width[c] = std::max(width[c], display_width(row[c]));
        }
    }
    // A column with no letter, or with any letter other than 'l', aligns right.
    const auto left = [&](std::size_t c) { return c < align.size() && align[c] == 'l'; };
    for (std::size_t r = 0; r < rows.size(); ++r) {
        std::string line;
        for (std::size_t c = 0; c < rows[r].size() && c < width.size(); ++c) {
            const std::string& cell = rows[r][c];
            // width[c] is the maximum over all rows, so this subtraction never goes below zero.
            const std::string pad(width[c] - display_width(cell), ' ');
            line += left(c) ? cell + pad : pad + cell;
            // Two spaces separate the columns. The loop below strips trailing spaces, including
            // the padding of a left-aligned last column.
            line += "  ";
        }
        while (!line.empty() && line.back() == ' ') {
            line.pop_back();
        }
        out << line << '\n';
        // Under the header goes a dash line as wide as the columns plus the gaps between them.
        // Widths 7 and 4 give 7 + 2 + 4 = 13 dashes.
        if (r == 0) {
            std::size_t total = 0;
            for (std::size_t c = 0; c < width.size(); ++c) {
                total += width[c] + (c + 1 < width.size() ? 2 : 0);
            }
            out << std::string(total, '-') << '\n';
        }
    }
}

// Writes the header, then a separator row where '---:' right-aligns a column, then one line per
// table row. Titles go through markdown_text.
void print_markdown_table(std::ostream& out, const Table& table) {
    out << '|';
    for (const Column& column : table.columns) {
        out << ' ' << markdown_text(column.title) << " |";
    }
    out << "\n|";
    for (const Column& column : table.columns) {
        out << (column.left ? "---|" : "---:|");
    }
    out << '\n';
    for (const std::vector<Cell>& row : table.rows) {
        out << '|';
        for (std::size_t c = 0; c < row.size() && c < table.columns.size(); ++c) {
            const std::string text = cell_text(table.columns[c], row[c]);
            // A note is already Markdown, so it is only made printable. Every other cell is
            // escaped by markdown_text.
            const bool markdown = form_of(table.columns[c], row[c]) == Form::note;
            out << ' ' << (markdown ? printable(text) : markdown_text(text)) << " |";
        }
        out << '\n';
    }
}

Json table_json(const Table& table) {
    Json columns = Json::array();
    for (const Column& column : table.columns) {
        Json entry = {
            {"key", column.key}, {"title", column.title}, {"form", form_name(column.form)}};
        if (column.unit != Unit::none) {
            entry["unit"] = unit_name(column.unit);
        }
        columns.push_back(std::move(entry));
    }
    Json rows = Json::array();
    for (const std::vector<Cell>& row : table.rows) {
        Json cells = Json::array();
        for (std::size_t c = 0; c < row.size() && c < table.columns.size(); ++c) {
            const Cell& cell = row[c];
            const Form form = form_of(table.columns[c], cell);
            // Counts, counts of a total and work are written as JSON integers, truncated; every
            // other value is written as a double.
            const bool whole = form == Form::count || form == Form::count_of || form == Form::work;
            const auto number = [whole](double value) {
                return whole ? Json(static_cast<std::int64_t>(value)) : Json(value);
            };
            // A cell is plain when it carries nothing beyond a value or text. A plain cell
            // collapses to a bare number, a string, or null when its text is empty.
            const bool plain = !cell.interval && !cell.coverage && !cell.of && !cell.bound &&
                               cell.mark == Mark::none && !cell.form;
            if (plain && cell.value) {
                cells.push_back(number(*cell.value));
                continue;
            }
            if (plain) {
                cells.push_back(cell.text.empty() ? Json() : Json(cell.text));
                continue;
            }
            // Any other cell becomes an object holding only the fields that are set. A value with
            // an interval gives "value", "low" and "high".
            Json object = Json::object();
            if (cell.value) {
                object["value"] = number(*cell.value);
            }
            if (cell.interval) {
                object["low"] = cell.interval->low;
                object["high"] = cell.interval->high;
            }
            if (cell.coverage) {
                object["coverage"] = *cell.coverage;
            }
            if (cell.of) {
                object["of"] = *cell.of;
            }
            if (cell.bound) {
                object["bound"] = true;
            }
            if (!cell.text.empty()) {
                object["text"] = cell.text;
            }
            if (cell.mark != Mark::none) {
                object["mark"] = mark_name(cell.mark);
            }
            if (cell.form) {
                object["form"] = form_name(*cell.form);
            }
            cells.push_back(std::move(object));
        }
        rows.push_back(std::move(cells));
    }
    Json json = {{"name", table.name}};
    // The heading is left out when it is empty.
    if (!table.heading.empty()) {
        json["heading"] = table.heading;
    }
    json["columns"] = std::move(columns);
    json["rows"] = std::move(rows);
    return json;
}

}  // namespace apsp::compare
