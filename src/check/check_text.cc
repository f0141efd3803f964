#include "check/check_text.h"

#include <algorithm>
#include <string_view>

#include "convert/converter.h"

namespace tab2fixed {
namespace {

// The byte-order mark that `text` starts with, by name, or nullptr.
const char* byte_order_mark(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) return "UTF-8";
  if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF")) return "UTF-16";
  return nullptr;
}

}  // namespace

std::int64_t check_text(TextInput& in, const CheckSettings& settings, std::function<void(const Finding&)> report) {
  HazardWatcher watcher(settings, std::move(report));
  // The first block tells text from what is none, before anything of it
  // is reported.
  in.unget(in.get());
  const std::string_view first(reinterpret_cast<const char*>(in.next()), static_cast<std::size_t>(in.end() - in.next()));
  if (const char* mark = byte_order_mark(first)) {
    watcher.report_in_line(1, 1, Hazard::not_tab_form,
                      std::string("the file starts with a ") + mark +
                          " byte-order mark: this is no tab-form text, and it is not checked");
    return watcher.findings();
  }
  if (first.find('\0') == std::string_view::npos) {
    convert_tab_form(in, watcher);
    watcher.finish();
    return watcher.findings();
  }
  // A NUL in the first block: the file is reported once, where it stands
  // (its line, and its column with the CRs before it not counted).
  const std::size_t nul = first.find('\0');
  const std::size_t last_lf = first.rfind('\n', nul);
  const std::size_t line_start = last_lf == std::string_view::npos ? 0 : last_lf + 1;
  const std::string_view before = first.substr(line_start, nul - line_start);
  const auto crs = std::count(before.begin(), before.end(), '\r');
  watcher.report_in_line(1 + std::count(first.begin(), first.begin() + static_cast<std::ptrdiff_t>(line_start), '\n'),
                         static_cast<std::int64_t>(before.size()) - crs + 1, Hazard::not_tab_form,
                         "a NUL byte: this is no tab-form text, and the file is not checked");
  return watcher.findings();
}

}  // namespace tab2fixed
