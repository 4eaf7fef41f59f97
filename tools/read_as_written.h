// Arc lines that the suite's reader takes otherwise than a person reads them. The reader keeps
// only runs of the digits 0-9 (harness/reader.h), as the nine programs must: `a 3 2 -3` is
// the arc 3 -> 2 of weight 3, `a 3 2 2.5` of weight 2, `a 3 2 1e3` of weight 1. The programs
// stay as they are; the tools that read a network for a person (`apsp-compare explain`,
// `apsp-gen cut`) read it through read_arc_lines_noting and print misread_warning, which
// names the first such line, what it is read as, and how many there are.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "harness/reader.h"

namespace apsp::io {

// Why a person reads the first three numbers of an arc line otherwise than the reader takes
// them: "a minus sign", "a decimal part" or "an exponent" (the first found, field by field);
// empty when they are written as the reader takes them. A sign is a '-' just before a digit
// run; a decimal part is a '.' just before or after one, followed by a digit (a ',' only after
// the weight); an exponent is an 'e' or 'E' after one, followed by a digit or a sign and a
// digit.
std::string misread_numbers(const std::string& line);

// The first misread arc line of a file and how many there are.
struct MisreadLines {
    std::int64_t count = 0;
    std::int64_t first_line = 0;  // its line number; 0 while none was found
    std::string first_text;       // the line (printable, cut to 80 characters)
    Arc first_read;               // what the reader took from it
    std::string why;              // misread_numbers of that line
};

// Reads the arc lines as read_arc_lines does (the same lines, the same numbers, the same
// errors), calling `take_arc` for each, and notes every line misread_numbers names in
// `misread`.
void read_arc_lines_noting(NetworkSource& source, MisreadLines& misread,
                           const std::function<void(const Arc&)>& take_arc);

// One line, without a program's prefix: "FILE, line L: 'TEXT' is read as the arc T -> H with
// weight W: the programs read digits only, so a minus sign is dropped (N arc lines in all
// are read so)". Empty when no line was misread.
std::string misread_warning(const std::string& path, const MisreadLines& misread);

}  // namespace apsp::io
