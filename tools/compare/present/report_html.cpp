// report.html: the report as one self-contained page. It loads nothing: the style and the
// script are inline, the plots are inline SVG, and a Content-Security-Policy forbids every
// request and every script but the page's own (named by its hash), so that even a label that
// escaped its escaping could neither run nor fetch anything. Every text from outside goes
// through html_text. The tables of every run sort by a click on a header; without script the
// page reads the same, in the runs' order.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>
#include <string_view>

#include "tools/compare/present/exporters.h"
#include "tools/compare/present/families.h"
#include "tools/compare/present/markup.h"
#include "tools/compare/present/report_folder.h"
#include "tools/compare/text.h"

namespace apsp::compare {

namespace fs = std::filesystem;

namespace {

// Sorts a table.sortable by the clicked column: numbers by value (k, M and G read as powers of
// ten), other cells as text; a second click reverses.
constexpr std::string_view sort_script =
    "document.querySelectorAll('table.sortable').forEach(function (table) {\n"
    "  var heads = table.tHead.rows[0].cells;\n"
    "  Array.prototype.forEach.call(heads, function (head, column) {\n"
    "    head.tabIndex = 0;\n"
    "    head.addEventListener('click', function () {\n"
    "      var up = head.getAttribute('aria-sort') !== 'ascending';\n"
    "      Array.prototype.forEach.call(heads, function (h) { h.removeAttribute('aria-sort'); });\n"
    "      head.setAttribute('aria-sort', up ? 'ascending' : 'descending');\n"
    "      var key = function (row) {\n"
    "        var text = row.cells[column].textContent.trim();\n"
    "        var m = /^x?(-?[0-9.]+(?:e[-+]?[0-9]+)?)\\s*([kMG]?)/.exec(text);\n"
    "        return m ? parseFloat(m[1]) * ({k: 1e3, M: 1e6, G: 1e9}[m[2]] || 1) : text;\n"
    "      };\n"
    "      var body = table.tBodies[0];\n"
    "      var rows = Array.prototype.slice.call(body.rows);\n"
    "      rows.sort(function (a, b) {\n"
    "        var x = key(a), y = key(b);\n"
    "        var order = typeof x !== typeof y ? (typeof x === 'number' ? -1 : 1)\n"
    "                                           : x < y ? -1 : x > y ? 1 : 0;\n"
    "        return up ? order : -order;\n"
    "      });\n"
    "      rows.forEach(function (row) { body.appendChild(row); });\n"
    "    });\n"
    "  });\n"
    "});\n";

// The SHA-256 of sort_script, base64: the policy lets this script run and no other. The
// browser test fails (the table does not sort) when the two disagree.
constexpr std::string_view sort_script_hash = "sha256-MhUu9yx1FvYporroRYpTc46hkK/Ar4po/g06bHacnM8=";

constexpr std::string_view style =
    "body{font-family:system-ui,sans-serif;margin:2em auto;max-width:80em;padding:0 1em;"
    "color:#1a1a1a;line-height:1.4}\n"
    "h1{font-size:1.6em}h2{font-size:1.25em;margin-top:2em;border-bottom:1px solid #ccc}\n"
    "table{border-collapse:collapse;margin:0.5em 0 1em;font-size:0.92em}\n"
    "th,td{border:1px solid #ccc;padding:0.2em 0.6em;text-align:left;vertical-align:top}\n"
    "td.number,th.number{text-align:right;font-variant-numeric:tabular-nums}\n"
    "thead th{background:#f0f0f0}\n"
    "table.sortable thead th{cursor:pointer}\n"
    "th[aria-sort=ascending]::after{content:' \\2191'}"
    "th[aria-sort=descending]::after{content:' \\2193'}\n"
    "td.tied{background:#dff0d8;font-weight:bold}\n"
    "td.faster{background:#dff0d8;color:#1d5e1d;font-weight:bold}\n"
    "td.slower{background:#f8d7da;color:#8a1c24;font-weight:bold}\n"
    "td.same{color:#555}\n"
    "td.less-certain{font-weight:normal;font-style:italic;border:2px dashed #999}\n"
    "td.too-few{color:#777;font-style:italic}\n"
    "td.apart{background:#f8d7da;color:#8a1c24;font-weight:bold}\n"
    "td.wrong-sum{background:#f8d7da;color:#8a1c24;font-weight:bold}\n"
    "p.wrong-sum{border-left-color:#8a1c24;color:#8a1c24}\n"
    "code{background:#f4f4f4;padding:0 0.2em;word-break:break-all}\n"
    "figure{margin:1em 0}svg{max-width:100%;height:auto;border:1px solid #eee}\n"
    "p.note{border-left:4px solid #e0a800;padding-left:0.6em}\n"
    "pre{background:#f8f8f8;padding:0.5em}\n";

// A study's note is Markdown of our own with `code` spans: those become <code>.
std::string note_html(const std::string& markdown) {
    // Builds the page text piece by piece: each run of text between backticks is escaped with
    // html_text, and each backtick flips between opening and closing a code element. For example,
    // "use `x` now" becomes "use <code>x</code> now".
    std::string html;
    bool code = false;
    std::size_t start = 0;
    // The loop runs one past the last character so that the text after the final backtick, or the
    // whole note when it has none, is flushed by the same branch.
    for (std::size_t at = 0; at <= markdown.size(); ++at) {
        if (at == markdown.size() || markdown[at] == '`') {
            html += html_text(markdown.substr(start, at - start));
            if (at < markdown.size()) {
                html += code ? "</code>" : "<code>";
                code = !code;
            }
            // The backtick itself is never copied, so the next piece starts just after it.
            start = at + 1;
        }
    }
    // A note with an odd number of backticks leaves a code element open, and it is closed here so
    // the page's markup stays balanced. For example, "a`b" becomes "a<code>b</code>".
    return code ? html + "</code>" : html;
}

// The classes of a cell: "number" in a column of numbers; "tied" for the fastest and those
// tied with it, "wrong-sum" for a sum that differs; a verdict's word (faster, slower, same,
// "apart", "too-few" for too few samples), "less-certain" when a twin pair was apart in
// either run.
std::string cell_classes(const Column& column, const Cell& cell) {
    // Classes are gathered in one space-separated string. A column that is not left-aligned starts
    // with "number", which the stylesheet right-aligns with tabular digits.
    std::string classes = column.left ? "" : "number";
    // Puts a space before every class except the first, so the attribute never starts or ends with
    // a space.
    const auto add = [&classes](const char* name) {
        classes += classes.empty() ? "" : " ";
        classes += name;
    };
    // The fastest cell and the cells tied with it share the one "tied" class, so both get the same
    // shading in the page.
    if (cell.mark == Mark::fastest || cell.mark == Mark::tied) {
        add("tied");
    } else if (cell.mark == Mark::wrong_sum) {
        add("wrong-sum");
    }
    // The verdict words and the less-certain mark add classes only in verdict cells. A cell whose
    // text is "faster" in any other column stays unstyled.
    if (form_of(column, cell) == Form::verdict) {
        for (const char* word : {"faster", "slower", "same"}) {
            if (cell.text == word) {
                add(word);
            }
        }
        // The cell reads "APART" in upper case, but the class is "apart" in lower case to match
        // the stylesheet's td.apart rule.
        if (cell.text == "APART") {
            add("apart");
        } else if (cell.text == "too few samples") {
            add("too-few");
        }
        // This class comes on top of the verdict word, so a cell can carry, say, "faster
        // less-certain" and show the green colour inside a dashed border.
        if (cell.mark == Mark::less_certain) {
            add("less-certain");
        }
    }
    return classes;
}

// A table: header in <thead>, cells escaped, each with its classes; a note's `code` spans
// become <code>.
void write_table(std::ostream& out, const Table* table, const std::string& id = "",
                 bool sortable = false) {
    // A null table writes nothing, so callers can pass a find_table lookup straight in without
    // checking it first.
    if (table == nullptr) {
        return;
    }
    // The id and the sortable class are written only when given. The script only acts on tables
    // that carry class "sortable".
    out << "<table" << (id.empty() ? "" : " id=\"" + id + "\"")
        << (sortable ? " class=\"sortable\"" : "") << ">\n<thead><tr>";
    for (const Column& column : table->columns) {
        out << "<th" << (column.left ? "" : " class=\"number\"") << ">" << html_text(column.title)
            << "</th>";
    }
    out << "</tr></thead>\n<tbody>\n";
    for (const std::vector<Cell>& row : table->rows) {
        out << "<tr>";
        // The cell index is bounded by both the row and the column list. A short row gets fewer
        // cells, and cells past the last column are dropped.
        for (std::size_t c = 0; c < row.size() && c < table->columns.size(); ++c) {
            const Column& column = table->columns[c];
            const std::string classes = cell_classes(column, row[c]);
            const std::string text = cell_text(column, row[c]);
            // Cells in the note form keep their backtick code spans through note_html. Every other
            // cell is fully escaped.
            out << "<td" << (classes.empty() ? "" : " class=\"" + classes + "\"") << ">"
                << (form_of(column, row[c]) == Form::note ? note_html(text) : html_text(text))
                << "</td>";
        }
        out << "</tr>\n";
    }
    out << "</tbody>\n</table>\n";
}

// gnuplot's SVG made fit to stand inline: from its <svg> element on, its ids made unique to
// the plot. Empty when a tag holds what a plot never needs (a script, an event handler, a
// link out of the drawing), which gnuplot does not write.
std::string inline_svg(const std::string& svg, std::size_t index) {
    // Anything before the svg element, such as an XML declaration or a doctype, is cut off,
    // because it cannot stand inside HTML. Input with no svg element at all yields an empty
    // result.
    const std::size_t start = svg.find("<svg");
    if (start == std::string::npos) {
        return "";
    }
    std::string body = svg.substr(start);
    // Every tag from a '<' to the next '>' is checked. A '<' that has no closing '>' refuses the
    // whole drawing.
    for (std::size_t at = body.find('<'); at != std::string::npos; at = body.find('<', at + 1)) {
        const std::size_t end = body.find('>', at);
        if (end == std::string::npos) {
            return "";
        }
        std::string tag = body.substr(at, end - at + 1);
        // The checks run on a lower-cased copy of the tag so they ignore case; the body that is
        // returned keeps its original case.
        for (char& c : tag) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        // Each refused fragment is searched for anywhere in the tag, attribute values included.
        for (const char* refused : {"<script", "<foreignobject", "<image", "<iframe", "<object",
                                    "<embed", "<a ", "javascript:", "url(http", "url(//"}) {
            if (tag.find(refused) != std::string::npos) {
                return "";
            }
        }
        // An event handler is taken to be "on" preceded by whitespace, then letters, optional
        // spaces and '='. ` onload =` is refused, while `stroke-linejoin="round"` passes because
        // its "on" follows a letter.
        for (std::size_t on = tag.find("on"); on != std::string::npos;
             on = tag.find("on", on + 1)) {
            const bool attribute_start =
                on > 0 && std::isspace(static_cast<unsigned char>(tag[on - 1]));
            std::size_t after = on + 2;
            while (after < tag.size() && std::isalpha(static_cast<unsigned char>(tag[after]))) {
                ++after;
            }
            while (after < tag.size() && std::isspace(static_cast<unsigned char>(tag[after]))) {
                ++after;
            }
            if (attribute_start && after < tag.size() && tag[after] == '=') {
                return "";
            }
        }
        // Every href, including xlink:href, must point inside the drawing: the character after the
        // opening quote has to be '#'. href='#gpPt1' passes, but an href to an outside address is
        // refused.
        for (std::size_t href = tag.find("href="); href != std::string::npos;
             href = tag.find("href=", href + 1)) {
            if (href + 6 >= tag.size() || tag[href + 6] != '#') {
                return "";
            }
        }
    }
    // Every id the drawing defines, and every reference to it, gets the plot's prefix.
    std::string prefix = "plot";  // piece by piece: g++ 12 warns falsely (-Wrestrict) on "p" + s
    // write_plots counts the index from 1, so the second plot's ids take the prefix "plot2-". This
    // keeps ids unique when several drawings share one page.
    prefix += std::to_string(index);
    prefix += '-';
    // Ids are names of letters, digits, '_', '.' and '-'; a reference is #NAME before a quote
    // or ')' (href='#NAME', url(#NAME)).
    const auto name_end = [&body](std::size_t from) {
        // A name must start with a letter or '_'. Otherwise the end equals the start and the
        // length is zero, so "#000" is never taken for a name.
        std::size_t end = from;
        if (end < body.size() &&
            (std::isalpha(static_cast<unsigned char>(body[end])) || body[end] == '_')) {
            while (++end < body.size() &&
                   (std::isalnum(static_cast<unsigned char>(body[end])) ||
                    std::string_view("_.-").find(body[end]) != std::string_view::npos)) {
            }
        }
        return end;
    };
    // Where the name of an id ("id='NAME" or "id=\"NAME") or of a reference ("#NAME") at `at`
    // begins; npos when none does.
    const auto name_start = [&body](std::size_t at) {
        // Any '#' may start a reference. Whether it really is one is decided later, by the
        // character that ends the name and by the set of defined ids.
        if (body[at] == '#') {
            return at + 1;
        }
        // Only a quoted id= counts, and it needs at least one character after the quote. The quote
        // is remembered through body[at + 3] so the first pass can match the closing quote.
        if (body.compare(at, 3, "id=") == 0 && at + 4 < body.size() &&
            (body[at + 3] == '\'' || body[at + 3] == '"')) {
            return at + 4;
        }
        return std::string::npos;
    };
    std::set<std::string> ids;
    // The first pass collects only ids whose name is closed by the same kind of quote that opened
    // it. For example, id='gpPt0' adds gpPt0.
    for (std::size_t at = body.find("id="); at != std::string::npos;
         at = body.find("id=", at + 1)) {
        if (const std::size_t from = name_start(at); from != std::string::npos) {
            const std::size_t end = name_end(from);
            if (end > from && end < body.size() && body[end] == body[at + 3]) {
                ids.insert(body.substr(from, end - from));
            }
        }
    }
    std::string prefixed;
    std::size_t copied = 0;
    // The second pass copies the body through to each name that is defined and is followed by a
    // quote or ')', and inserts the prefix there. For plot 2, url(#gpPat1) becomes
    // url(#plot2-gpPat1).
    for (std::size_t at = 0; at < body.size(); ++at) {
        const std::size_t from = name_start(at);
        if (from == std::string::npos) {
            continue;
        }
        const std::size_t end = name_end(from);
        // Colours such as "#ff0000" parse as names too, but they are left alone because no id has
        // that name.
        if (end > from && end < body.size() &&
            std::string_view("'\")").find(body[end]) != std::string_view::npos &&
            ids.count(body.substr(from, end - from)) != 0) {
            // copied marks how much of the body is already in the output. Appending from there up
            // to the name keeps every byte in its order.
            prefixed.append(body, copied, from - copied);
            prefixed += prefix;
            copied = from;
        }
        if (end > from) {
            // The scan jumps to the end of the name so that nothing inside the name is read again
            // as a new start.
            at = end - 1;  // past the name
        }
    }
    // Whatever follows the last prefixed name is copied unchanged. A drawing with no ids comes
    // back exactly as it went in.
    prefixed.append(body, copied, std::string::npos);
    body = std::move(prefixed);
    return body;
}

// The Plots heading is always written, even when there is nothing under it. Each plot then becomes
// either an inline figure or a one-line reason why it was not drawn.
void write_plots(std::ostream& out, const Document& document) {
    out << "<h2>Plots</h2>\n";
    if (document.gnuplot_missing()) {
        out << "<p>No plots: gnuplot was not found (<code>apt-get install "
               "gnuplot-nox</code>).</p>\n";
    }
    std::size_t index = 0;
    for (const DrawnPlot& plot : document.report_plots()) {
        // The index grows before it is used and also for plots that are not drawn, so each prefix
        // stays tied to the plot's position in the list.
        ++index;
        // A plot that has a failure is not scanned. An empty result from inline_svg means the
        // drawing was refused, and that is reported under the plot's file name.
        const std::string svg = plot.failure.empty() ? inline_svg(plot.svg, index) : "";
        if (svg.empty()) {
            out << "<p>Not drawn: "
                << html_text(plot.failure.empty()
                                 ? plot.plot.file + ": the SVG holds more than a plot"
                                 : plot.failure)
                << ".</p>\n";
            continue;
        }
        out << "<figure>\n"
            << svg << "\n<figcaption>" << html_text(plot.plot.caption)
            << "</figcaption>\n</figure>\n";
    }
}

// One family's findings drawn: a row per program on a logarithmic axis of the multiple, its
// interval a bar, its geometric mean a tick and each instance's multiple a dot.
void write_family_plot(std::ostream& out, const FamilyFindings& family) {
    const auto& programs = family.finding.programs;
    if (programs.empty()) {
        return;
    }
    // The bounds start at 1, so the axis always includes a multiple of 1 even when every value
    // lies on one side of it.
    double low = 1;
    double high = 1;
    for (const stats::ProgramFinding& p : programs) {
        low = std::min({low, p.interval.low, p.range.low});
        high = std::max({high, p.interval.high, p.range.high});
    }
    // The span is at least 0.3 decades, which avoids dividing by zero when every value equals 1.
    // With low 0.8 and high 2.5 the span is log10(3.125), about 0.49.
    const double span = std::max(std::log10(high / low), 0.3);
    const double left = 110;
    const double width = 440;
    // The value low maps to x 110, and low times 10 to the power span maps to x 550, which leaves
    // the width 580 for a margin.
    const auto x_of = [&](double value) { return left + width * std::log10(value / low) / span; };
    const double row = 18;
    // Each program gets 18 units and the axis labels 30 more; four programs give a height of 102.
    const double height = row * static_cast<double>(programs.size()) + 30;
    char buffer[160];
    std::snprintf(buffer, sizeof buffer,
                  "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 580 %.0f\" "
                  "width=\"580\" height=\"%.0f\" role=\"img\">\n",
                  height, height);
    out << "<figure>" << buffer;
    // Ticks start at the power of ten at or below low and step by ten. The factors 1.0001 and
    // 0.9999 absorb rounding in pow. With low 0.8 and high 2.5, 0.1 is skipped, 1 is drawn, and 10
    // ends the loop.
    for (double tick = std::pow(10.0, std::floor(std::log10(low))); tick <= high * 1.0001;
         tick *= 10) {
        if (tick >= low * 0.9999) {
            std::snprintf(buffer, sizeof buffer,
                          "<line x1=\"%.1f\" y1=\"4\" x2=\"%.1f\" y2=\"%.0f\" stroke=\"#ccc\"/>"
                          "<text x=\"%.1f\" y=\"%.0f\" font-size=\"10\" text-anchor=\"middle\">"
                          "%g</text>\n",
                          x_of(tick), x_of(tick), height - 20, x_of(tick), height - 6, tick);
            out << buffer;
        }
    }
    for (std::size_t i = 0; i < programs.size(); ++i) {
        const stats::ProgramFinding& p = programs[i];
        // Row i is centred at 14 + 18i. Its label sits 4 units lower, so the text lines up with
        // the bar.
        const double y = 14 + row * static_cast<double>(i);
        out << "<text x=\"" << left - 6 << "\" y=\"" << y + 4
            << "\" font-size=\"11\" text-anchor=\"end\">"
            << html_text(family.programs[static_cast<std::size_t>(p.program)]) << "</text>\n";
        // The interval becomes a thick bar, red when the finding is marked wrong and blue
        // otherwise. A black tick at the ratio runs 6 units above and below the row.
        std::snprintf(buffer, sizeof buffer,
                      "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" "
                      "stroke-width=\"3\"/><line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" "
                      "y2=\"%.1f\" stroke=\"#000\"/>\n",
                      x_of(p.interval.low), y, x_of(p.interval.high), y,
                      p.wrong ? "#d62728" : "#9ecae1", x_of(p.ratio), y - 6, x_of(p.ratio), y + 6);
        out << buffer;
        for (const double m : family.multiples[static_cast<std::size_t>(p.program)]) {
            // Multiples that are zero or negative are skipped because they have no place on a log
            // axis.
            if (m > 0) {
                std::snprintf(buffer, sizeof buffer,
                              "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"3\" fill=\"#1f77b4\" "
                              "fill-opacity=\"0.7\"/>\n",
                              x_of(m), y);
                out << buffer;
            }
        }
    }
    // With no reference program, the axis shows multiples of the fastest; otherwise it shows
    // ratios to the named reference.
    out << "</svg>\n<figcaption>" << html_text(family_title(family)) << ": "
        << (family.reference.empty() ? "multiple of the fastest"
                                     : "ratio to " + html_text(family.reference))
        << " on a log scale; bar: 95 % interval, tick: geometric mean, dot: one instance"
        << "</figcaption></figure>\n";
}

void write_notes(std::ostream& out, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        // Each note line becomes its own paragraph, and the closing full stop is added here.
        out << "<p class=\"note\"><strong>Note:</strong> " << html_text(line) << ".</p>\n";
    }
}

void write_families(std::ostream& out, const Section& section) {
    // A section with no tables writes nothing, not even its heading.
    if (section.tables.empty()) {
        return;
    }
    // This expects at least one line for the introduction, and a family for each table, since at()
    // throws std::out_of_range otherwise.
    out << "<h2>Findings per family</h2>\n<p>" << html_text(section.lines.at(0)) << "</p>\n";
    // Each family's table, then its plot.
    for (std::size_t i = 0; i < section.tables.size(); ++i) {
        out << "<h3>" << html_text(section.tables[i].heading) << "</h3>\n";
        write_table(out, &section.tables[i]);
        write_family_plot(out, section.families.at(i));
    }
}

// A table's heading as a paragraph, then the table.
void write_headed(std::ostream& out, const Table* table, const std::string& id,
                  bool sortable = false) {
    // A missing table also drops its heading paragraph, so the page leaves no orphan caption.
    if (table != nullptr) {
        out << "<p>" << html_text(table->heading) << "</p>\n";
        write_table(out, table, id, sortable);
    }
}

void write_summary(std::ostream& out, const Section& section) {
    out << "<h2>Summary</h2>\n";
    // The summary's order is fixed: time, then the notes and the legend for the shading, then work
    // and memory. Any of the three tables that is missing is skipped quietly.
    write_headed(out, find_table(section.tables, "time"), "summary");
    write_notes(out, section.lines);
    out << "<p>Shaded: the fastest program on each network and every program tied with it "
           "(their 95 % intervals overlap).</p>\n";
    write_headed(out, find_table(section.tables, "work"), "work");
    write_headed(out, find_table(section.tables, "memory"), "memory");
}

void write_twins(std::ostream& out, const Section& section) {
    // The Twins heading appears only when the twins table exists.
    if (const Table* twins = find_table(section.tables, "twins")) {
        out << "<h2>Twins</h2>\n";
        write_headed(out, twins, "twins");
    }
}

void write_baselines(std::ostream& out, const Section& section) {
    // The library ratios table has no heading of its own, so it appears under Ratios, or straight
    // after the section before when there are no plain ratios.
    if (const Table* ratios = find_table(section.tables, "ratios")) {
        out << "<h2>Ratios</h2>\n";
        write_headed(out, ratios, "ratios", true);
    }
    write_headed(out, find_table(section.tables, "library ratios"), "library-ratios", true);
}

// Each series' exponents as lines: "  spheap          1.98  (5 sizes)".
void write_growth(std::ostream& out, const Section& section) {
    for (const Table& series : section.tables) {
        out << "<h2>Growth over " << html_text(series.heading)
            << "</h2>\n<p>Seconds per iteration ~ "
            << "n<sup>k</sup>, least-squares fit on log-log:</p>\n<pre>";
        // The columns are found by name, so their order in the table does not matter here.
        const std::size_t program = column_index(series, "program");
        const std::size_t exponent = column_index(series, "exponent");
        const std::size_t sizes = column_index(series, "sizes");
        for (const std::vector<Cell>& row : series.rows) {
            const std::string name = printable(row[program].text);
            std::string k = cell_text(series.columns[exponent], row[exponent]);
            // Exponents are right-aligned in five characters, so "1.98" becomes " 1.98".
            k.insert(0, k.size() < 5 ? 5 - k.size() : 0, ' ');
            // The name is padded out to column 14 by its display width, with at least one space.
            // "spheap" gets 8 spaces. The whole line is escaped once, after it has been put
            // together.
            out << html_text("  " + name +
                             std::string(14 - std::min<std::size_t>(display_width(name), 13), ' ') +
                             k + "  (" + cell_text(series.columns[sizes], row[sizes]) + " sizes)" +
                             (row[program].mark == Mark::wrong_sum ? "  WRONG SUM" : "") + "\n");
        }
        out << "</pre>\n";
    }
}

// One section of a run's findings in report.html.
void write_section(std::ostream& out, const Section& section) {
    switch (section.kind) {
        case SectionKind::runs:
            // The runs section writes only the networks table here. The table of every run is
            // written by write_results after the plots.
            out << "<h2>Networks</h2>\n";  // every run follows the plots
            write_table(out, find_table(section.tables, "networks"));
            break;
        case SectionKind::notes:
            write_notes(out, section.lines);
            break;
        case SectionKind::families:
            write_families(out, section);
            break;
        case SectionKind::summary:
            write_summary(out, section);
            break;
        case SectionKind::twins:
            write_twins(out, section);
            break;
        case SectionKind::baselines:
            write_baselines(out, section);
            break;
        case SectionKind::growth:
            write_growth(out, section);
            break;
        case SectionKind::noise:
            // Noise and campaign lines are plain notes, without the "Note:" label that write_notes
            // adds.
            for (const std::string& line : section.lines) {
                out << "<p class=\"note\">" << html_text(line) << "</p>\n";
            }
            break;
        case SectionKind::wrong_sums:
            // Wrong sums are set in bold, and the extra wrong-sum class colours the note's left
            // border and its text red.
            for (const std::string& line : section.lines) {
                out << "<p class=\"note wrong-sum\"><strong>" << html_text(line)
                    << "</strong></p>\n";
            }
            break;
        case SectionKind::campaign:
            for (const std::string& line : section.lines) {
                out << "<p class=\"note\">" << html_text(line) << "</p>\n";
            }
            break;
    }
}

// Sections are written in the order the findings hold them; the plots and the sortable table of
// every run come after all of them.
void write_results(std::ostream& out, const Document& document) {
    for (const Section& section : document.findings.sections) {
        write_section(out, section);
    }
    write_plots(out, document);
    out << "<h2>Every run</h2>\n<p>Click a column's header to sort by it.</p>\n";
    write_table(out, find_table(document.findings, SectionKind::runs, "runs"), "runs", true);
}

void write_diff(std::ostream& out, const DiffView& diff) {
    // A diff page shows the two runs being compared instead of results. It has no plots and no
    // table of every run.
    out << "<h2>Runs</h2>\n<p>Old: " << html_text(diff.old_run)
        << ".</p>\n<p>New: " << html_text(diff.new_run) << ".</p>\n";
    for (const std::string& difference : diff.differs) {
        out << "<p class=\"note\"><strong>DIFFERS:</strong> " << html_text(difference) << "</p>\n";
    }
    // Each diff table, together with its notes, is written only when it has rows.
    if (!diff.programs.rows.empty()) {
        out << "<h2>Per program</h2>\n";
        write_table(out, &diff.programs, "programs");
        for (const std::string& note : diff.program_notes) {
            out << "<p>" << html_text(note) << "</p>\n";
        }
    }
    if (!diff.cells.rows.empty()) {
        out << "<h2>Verdicts</h2>\n";
        // Only the verdicts table sorts; the per-program table keeps its own order.
        write_table(out, &diff.cells, "verdicts", true);
        out << "<p>Green: faster; red: slower; dashed and in italics: less certain (a twin pair "
               "was apart in either run); grey: too few samples for a verdict.</p>\n";
        for (const std::string& note : diff.notes) {
            out << "<p>" << html_text(note) << "</p>\n";
        }
    }
    if (!diff.unjudged.empty()) {
        out << "<h2>Not judged</h2>\n<ul>\n";
        for (const std::string& cell : diff.unjudged) {
            out << "<li>" << html_text(cell) << "</li>\n";
        }
        out << "</ul>\n";
    }
}

}  // namespace

void render_report_html(const Document& document, std::vector<Rendered>& rendered) {
    // With no report folder there is no report.html: nothing is added to rendered.
    if (document.outputs.report.folder.empty()) {
        return;
    }
    const ReportHeading heading = report_heading(document);
    std::ostringstream out;
    // The policy refuses every request by default and allows inline style. A script runs only if
    // its text hashes to sort_script_hash. The plots are inline SVG, so they need no image
    // request.
    out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        << "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
           "style-src 'unsafe-inline'; script-src '"
        << sort_script_hash
        << "'; img-src 'none'; base-uri 'none'; form-action 'none'\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        << "<title>" << html_text(heading.title) << "</title>\n<style>\n"
        << style << "</style>\n</head>\n<body>\n<h1>" << html_text(heading.title) << "</h1>\n";
    // The Command line is left out when there is no command. The machine and the date are always
    // written.
    if (!heading.command.empty()) {
        out << "<p>Command: <code>" << html_text(heading.command) << "</code></p>\n";
    }
    out << "<p>Machine: " << html_text(heading.machine) << "; " << html_text(heading.date)
        << ".</p>\n";
    if (document.diff != nullptr) {
        write_diff(out, *document.diff);
    } else {
        write_results(out, document);
    }
    // The script comes last in the body so the tables exist when it runs. Its text must match the
    // hashed string byte for byte, or the policy blocks it.
    out << "<script>" << sort_script << "</script>\n</body>\n</html>\n";
    // This appends the path and the page's text to rendered; no file is written in this function.
    rendered.push_back(
        {(fs::path(document.outputs.report.folder) / "report.html").string(), out.str()});
}

}  // namespace apsp::compare
