// The report as it is printed: the form compilers use, JSON or SARIF.
// Findings are written as they come, so memory does not grow with them.
#pragma once

#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>

#include "check/finding.h"
#include "check/line_columns.h"

namespace tab2fixed {

enum class ReportFormat { gcc, json, sarif };

// How a report is laid out, besides its form.
struct ReportStyle {
  bool notes = true;                      // the remedy after each warning of the gcc form
  ColumnUnit unit = ColumnUnit::display;  // of the gcc form and of JSON's "column"
  bool colour = false;                    // terminal colours in the gcc form, never in JSON or SARIF
  bool windows_paths = false;             // "\" separates folders too, and "Z:\" begins a path
  std::string current_directory;             // where relative paths start, for SARIF; empty when unknown
};

// A file as the report names it: `shown` as messages show it, `path` the
// bytes it was named or found by.
struct ReportedFile {
  std::string_view shown;
  std::string_view path;
};

class ReportWriter {
 public:
  // Writes to `out`, which it borrows.
  ReportWriter(ReportFormat format, ReportStyle style, std::string_view version, std::FILE* out)
      : format_(format), style_(std::move(style)), version_(version), out_(out) {}

  // Writes what comes before the first finding.
  void begin();

  // Writes `finding`, found in `file`; in the gcc form, the line it stands
  // in follows with a caret under it when `source_line` (the line's bytes,
  // without its line end) is given.
  void write(const ReportedFile& file, const Finding& finding, const std::string* source_line = nullptr);

  // Records that the check failed on `path` (a file or a folder) for the
  // reason `message` (one sentence, the path named in it): in SARIF, a
  // notification of the run's invocation, which is then unsuccessful; the
  // other forms leave failures to standard error.
  void fail(std::string_view path, std::string_view message);

  // Writes what comes after the last finding.
  void end();

  // The errno of the first write that failed, or 0; nothing more is
  // written after it.
  int error() const { return error_; }

 private:
  void put(const std::string& text) {
    if (error_ != 0) return;
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), out_) != text.size()) error_ = errno != 0 ? errno : EIO;
  }
  std::string gcc_lines(const ReportedFile& file, const Finding& finding, const std::string* source_line) const;
  std::string sarif_location(std::string_view path) const;

  ReportFormat format_;
  ReportStyle style_;
  std::string_view version_;
  std::FILE* out_;
  bool first_ = true;
  int error_ = 0;
  std::string notifications_;  // the SARIF notifications of fail(), joined by commas
};

// Returns `text` as a JSON string, quotes included: control characters and
// quotes escaped, bytes that are no UTF-8 replaced by U+FFFD.
std::string json_string(std::string_view text);

// Returns `bytes` percent-encoded: every byte but letters, digits, "-",
// ".", "_", "~" and "/" written as %XX. As a path, it is a relative URI
// reference.
std::string percent_encoded(std::string_view bytes);

// Returns `path` as a URI: an absolute path ("/…", or with `windows_paths`
// "Z:\…", "Z:/…" or "\\server\share\…") as a file: URI, any other as a
// relative reference; with `windows_paths`, "\" is written as "/".
std::string path_uri(std::string_view path, bool windows_paths);

// True when `path_uri()` makes a file: URI of `path`.
bool is_absolute_path(std::string_view path, bool windows_paths);

// Returns `line` as a terminal shows it from column 1: each TAB as the
// SPACEs up to the next stop of every 8 columns, each control byte and
// each byte that is no UTF-8 as "?", so that every character takes the
// display columns line_columns.h counts for it.
std::string shown_source_line(std::string_view line);

}  // namespace tab2fixed
