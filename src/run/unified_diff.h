// The unified diff from a file's bytes to the bytes that would replace
// them, as patch -p1 applies it.
#pragma once

#include <string>
#include <string_view>

namespace tab2fixed {

// The lines of context around each change.
inline constexpr std::size_t DIFF_CONTEXT = 3;

// The most cells of the table that matches the changed middle of two texts
// of different line counts: past it, the middle is replaced whole, which
// patch applies as exactly.
inline constexpr std::size_t MOST_MATCHED_CELLS = std::size_t{1} << 22;

// `path` as git writes it after a/ or b/ in a diff's header, with `prefix`:
// as it stands, or in double quotes with C escapes when it holds a control
// byte, a double quote, a backslash or a byte past ASCII.
std::string diff_label(std::string_view prefix, std::string_view path);

// The unified diff that turns `before` into `after`, labelled "--- a/PATH"
// and "+++ b/PATH" (each label followed by a TAB when PATH holds a space,
// as git writes it), with DIFF_CONTEXT lines of context; lines are cut after
// each LF and kept whole (a CR before the LF stays in the line), and a last
// line without a line end is followed by "\ No newline at end of file".
// Empty when the two are equal.
std::string unified_diff(std::string_view path, std::string_view before, std::string_view after);

}  // namespace tab2fixed
