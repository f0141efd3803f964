/*
 * Compares a file with its conversion and builds the text to print, returning early on equal bytes
 * so that no diff is computed.
 */
#include "run/change_report.h"

#include "run/unified_diff.h"

namespace tab2fixed {

ChangeReport report_change(std::string_view path, std::string_view bytes, std::string_view converted, bool with_diff) {
  ChangeReport report;
  report.differs = converted != bytes;
  if (!report.differs) return report;
  if (with_diff) {
    report.text = unified_diff(path, bytes, converted);
  } else {
    report.text.assign(path).push_back('\n');
  }
  return report;
}

}  // namespace tab2fixed
