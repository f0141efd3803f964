// The report as it is printed: the form compilers use, JSON or SARIF.
// Findings are written as they come, so memory does not grow with them.
#pragma once

#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>

#include "check/finding.h"

namespace tab2fixed {

enum class ReportFormat { gcc, json, sarif };

class ReportWriter {
 public:
  // Writes to `out`, which it borrows; `notes` adds the remedy after each
  // finding in the gcc form (JSON and SARIF always carry it).
  ReportWriter(ReportFormat format, bool notes, std::string_view version, std::FILE* out)
      : format_(format), notes_(notes), version_(version), out_(out) {}

  // Writes what comes before the first finding.
  void begin();

  // Writes `finding`, found in the file shown as `file`.
  void write(std::string_view file, const Finding& finding);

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

  ReportFormat format_;
  bool notes_;
  std::string_view version_;
  std::FILE* out_;
  bool first_ = true;
  int error_ = 0;
};

// Returns `text` as a JSON string, quotes included: control characters and
// quotes escaped, bytes that are no UTF-8 replaced by U+FFFD.
std::string json_string(std::string_view text);

// Returns `path` as a relative URI reference: every byte but letters,
// digits, "-", ".", "_", "~" and "/" written as %XX.
std::string uri_reference(std::string_view path);

}  // namespace tab2fixed
