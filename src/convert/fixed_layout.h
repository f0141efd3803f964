// The facts of the fixed-column layout that the converter writes and the
// hazard report reads: its columns, the comment column, the shifts of the
// first body TAB, the default line length, and which first characters
// make a comment line.
#pragma once

#include <cstdint>

#include "textio/characters.h"

namespace tab2fixed::layout {

// The label field is columns 1-5, the continuation column 6, and the
// statement text begins in column 7.
inline constexpr std::int64_t CONTINUATION_COLUMN = 6;
inline constexpr std::int64_t STATEMENT_COLUMN = CONTINUATION_COLUMN + 1;

// A "!" is lined up when the SPACE before it is at or left of this column,
// and pulled in when the TAB before it is at or right of it.
inline constexpr std::int64_t COMMENT_COLUMN = 48;

// The first TAB of a statement body is expanded as if the line stood further
// right, nearer where its statement began in tab form: 2 columns after a
// plain head, 8 more when a TAB followed the continuation mark, 1 more when
// a SPACE did.
inline constexpr std::int64_t HEAD_TAB_SHIFT = 2;
inline constexpr std::int64_t MARK_TAB_SHIFT = 8;
inline constexpr std::int64_t MARK_SPACE_SHIFT = 1;

// The line length a fixed-form reader stops at unless told otherwise, and
// the value that stands for no limit.
inline constexpr std::int64_t DEFAULT_LINE_LENGTH = 72;
inline constexpr std::int64_t NO_LINE_LENGTH = 0;

// The two tests of a line's first character differ on purpose. The
// converter writes a line without label field or continuation column
// only when it starts with C, c, ! or is empty, as tab form defines it;
// fixed-form compilers skip more lines than that (* always, D and d
// unless debugging lines are asked for), so the report takes those for
// comments too, though the converter lays them out as statements.
inline bool starts_unlabelled_line(int c) { return c == 'C' || c == 'c' || c == '!' || c == LF; }
inline bool compiler_skips_line(int c) {
  return c == 'C' || c == 'c' || c == '*' || c == '!' || c == 'D' || c == 'd';
}

}  // namespace tab2fixed::layout
