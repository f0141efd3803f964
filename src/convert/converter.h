// Rewrites Fortran source in tab form into the fixed-column layout: label in
// columns 1-5, continuation mark in column 6, statement from column 7, TABs
// expanded on 8-column stops, "!" comments lined up at column 49.
#pragma once

#include <cstdint>

#include "textio/text_input.h"
#include "textio/text_output.h"

namespace tab2fixed {

// The whole state of a conversion; the columns are 64-bit so no line is long
// enough to wrap them.
struct ConverterState {
  std::int64_t column = 1;     // output column of the next character written
  std::int64_t tab_shift = 0;  // added to column when the next TAB is expanded
  int ch = END_OF_INPUT;       // the current character
  int ahead = END_OF_INPUT;    // the lookahead character
  std::int64_t tab_stop = 0;   // the column right after the TAB being expanded
};

// Converts all of `in` into `out`, line by line, until the input ends; both
// streams are borrowed, neither is closed, and failures of put() are left
// for out.close() to report.
void convert_tab_form(TextInput& in, TextOutput& out);

}  // namespace tab2fixed
