// What converting one file would change: the core of the read-only runs
// (--check, --diff), which write no file.
#pragma once

#include <string>
#include <string_view>

namespace tab2fixed {

// What converting one file would change.
struct ChangeReport {
  bool differs = false;  // its conversion is not byte for byte the file
  std::string text;      // what --check or --diff prints of it: its path on a line, or the diff; empty when it does not differ
};

// Compares the bytes `bytes` of the file named `path` with `converted`, the
// bytes its conversion gives as --in-place would write them; the report's
// text is the path and a line end, or with `with_diff` the unified diff from
// the file to its conversion (see unified_diff()).
ChangeReport report_change(std::string_view path, std::string_view bytes, std::string_view converted, bool with_diff);

}  // namespace tab2fixed
