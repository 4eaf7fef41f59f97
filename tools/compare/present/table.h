// The table model and its renderers. A table has a name (what the JSON and the renderers call
// it), the text above it, typed columns and rows of typed cells: a number with its interval, a
// count, a verdict, a program's or a network's name, a word. Each renderer formats the cells
// from their values (cell_text: one way a cell reads, in every readable output); the JSON
// writes the values themselves (table_json). A column added to a table shows in every output
// that shows the table, with no renderer touched.
//
// Text is shown through printable(): a newline or control character in a name can neither
// split a row nor reach the terminal, and columns are padded by display width, so non-ASCII
// names stay aligned.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/compare/model/schema.h"
#include "tools/compare/stats/statistics.h"

namespace apsp::compare {

// How a column's cells read. The JSON names the form of each column (form_name).
enum class Form {
    text,             // words: an agreement, a note, a list of programs, a kind
    note,             // Markdown of our own with `code` spans (a study's note on a network)
    program,          // a program's name
    network,          // a network's label
    count,            // a whole number: 2000
    count_of,         // a count of a total: "2 of 3"
    seconds,          // "4e-06" (three figures), its interval " [4e-06..5e-06]", "<0.0001" a bound
    multiple,         // of the fastest: "x1.6", its interval " [1.6-2.3]"
    ratio,            // "0.67", its interval " [0.57-0.80]" where it is not a point
    fine_ratio,       // "0.933"
    fine_interval,    // "[0.800-0.933]", with " 90 %" where its coverage falls short of asked
    figure,           // three figures or so: "1.22", "12.4", "135" ("x" first for a multiple)
    figure_interval,  // "[1.18-1.26]"
    figure_range,     // "x1.18..x1.26" (the range over instances)
    work,             // a work count: 802, "5.08k", "1.21M"
    mebibytes,        // "12.5"
    exponent,         // a growth exponent: "2.59"
    verdict,          // a verdict's word: faster, slower, same, APART, too few samples
};

// What a number is a count of, or a measure in.
enum class Unit {
    none,
    seconds,    // processor seconds (per iteration)
    mebibytes,  // MiB
    multiple,   // of the fastest program's time
    ratio,      // to a named program's time
};

// What a cell says beside its value.
enum class Mark {
    none,
    fastest,       // the fastest program, or the set tied with it
    tied,          // tied with the fastest: " (tie)"
    wrong_sum,     // its sum differs with no known reason: " WRONG SUM"
    process_time,  // the process's own time, start-up included: " (process)"
    less_certain,  // a twin pair was apart in either run: " (less certain)"
};

struct Column {
    std::string key;    // unique in its table: what the JSON and the renderers call it
    std::string title;  // the header
    Form form = Form::text;
    Unit unit = Unit::none;
    bool left = true;  // aligned left (text) or right (numbers)
};

// A column of `form`, aligned as its form is (words left, numbers right).
Column column(std::string key, std::string title, Form form, Unit unit = Unit::none);

struct Cell {
    std::optional<double> value;
    std::optional<stats::Interval> interval;  // a number's interval, or an interval alone
    std::optional<double> coverage;           // the interval's, where short of the level asked
    std::optional<std::int64_t> of;           // count_of: the total
    bool bound = false;  // the value is an upper bound (a time below the clock's step)
    std::string text;    // a name, a word, a verdict; or the word shown in place of a number
    Mark mark = Mark::none;
    std::optional<Form> form;  // a cell of another form than its column's
};

// The cells the views make.
Cell text_cell(std::string text, Mark mark = Mark::none);
Cell number_cell(double value, Mark mark = Mark::none);
Cell number_cell(double value, const stats::Interval& interval, Mark mark = Mark::none);
Cell count_cell(std::int64_t value);
Cell interval_cell(const stats::Interval& interval);

struct Table {
    std::string name;     // the table's name: "runs", "time", "twins", ...
    std::string heading;  // the text above it, "" when none
    std::vector<Column> columns;
    std::vector<std::vector<Cell>> rows;  // each row one cell per column
};

// The column of `key`, or npos.
std::size_t column_index(const Table& table, std::string_view key);
// The table of `name` among `tables`, or nullptr.
const Table* find_table(const std::vector<Table>& tables, std::string_view name);

// How a cell reads in `column`, in every readable output (before escaping).
std::string cell_text(const Column& column, const Cell& cell);
// The form a cell takes: its own, else its column's.
Form form_of(const Column& column, const Cell& cell);
// "text", "seconds", ...; "s", "MiB", ...: what the JSON calls them.
const char* form_name(Form form);
const char* unit_name(Unit unit);

// The header and every row as text, and the alignment letters ('l' left, 'r' right).
using Rows = std::vector<std::vector<std::string>>;
Rows text_rows(const Table& table);
std::string alignment(const Table& table);

// Aligned text with a line of dashes under the header.
void print_aligned_table(std::ostream& out, const Table& table);
void print_aligned_table(std::ostream& out, const Rows& rows, const std::string& align);
// A Markdown table: every cell is text (markdown_text escapes it), except a note, which is
// Markdown of our own.
void print_markdown_table(std::ostream& out, const Table& table);

// The table as data: its name, heading, columns (key, title, form, unit) and rows of cells.
// A cell is null when empty, a string when it is only a word, a number when it is only a
// number, else an object of "value", "low" and "high" (its interval), "coverage", "of",
// "bound", "text", "mark" and "form" (where the cell's form is not its column's).
Json table_json(const Table& table);

}  // namespace apsp::compare
