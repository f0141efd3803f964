#include "check/check_options.h"

#include <charconv>
#include <string_view>

namespace tab2fixed {
namespace {

// Reads a line length: digits, or "none" for no limit (0).
bool parse_line_length(std::string_view text, std::int64_t* length) {
  if (text == "none") {
    *length = 0;
    return true;
  }
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 7 || value > 1000000) return false;
  *length = value;
  return true;
}

// The text after `prefix` in `arg`, when `arg` starts with it.
bool after(std::string_view arg, std::string_view prefix, std::string_view* rest) {
  if (!arg.starts_with(prefix)) return false;
  *rest = arg.substr(prefix.size());
  return true;
}

}  // namespace

std::string parse_check_options(int argc, const char* const* argv, CheckOptions* options) {
  bool options_end = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    std::string_view value;
    if (options_end || arg == "-" || !arg.starts_with('-')) {
      options->files.emplace_back(arg);
    } else if (arg == "--") {
      options_end = true;
    } else if (arg == "--help") {
      options->action = CheckOptions::Action::help;
    } else if (arg == "--version") {
      options->action = CheckOptions::Action::version;
    } else if (arg == "--list-classes") {
      options->action = CheckOptions::Action::list_classes;
    } else if (arg == "--no-notes") {
      options->notes = false;
    } else if (arg == "--summary") {
      options->summary = true;
    } else if (after(arg, "--line-length=", &value) || after(arg, "-ffixed-line-length-", &value) ||
               after(arg, "-ffixed-line-length=", &value)) {
      if (!parse_line_length(value, &options->settings.line_length)) {
        return "the line length must be a number from 7 on, or none: '" + std::string(arg) + "'";
      }
    } else if (after(arg, "--format=", &value)) {
      if (value == "gcc") {
        options->format = ReportFormat::gcc;
      } else if (value == "json") {
        options->format = ReportFormat::json;
      } else if (value == "sarif") {
        options->format = ReportFormat::sarif;
      } else {
        return "the format must be gcc, json or sarif: '" + std::string(arg) + "'";
      }
    } else if (after(arg, "--suffix=", &value)) {
      if (value.empty() || value == ".") return "a suffix must not be empty: '" + std::string(arg) + "'";
      std::string suffix = value.starts_with('.') ? "" : ".";
      suffix += value;
      options->suffixes.push_back(suffix);
    } else if (after(arg, "-Wno-", &value) || after(arg, "-W", &value)) {
      const bool on = !arg.starts_with("-Wno-");
      if (value == "all") {
        options->enabled.fill(on);
      } else if (const HazardClass* record = find_hazard_class(value)) {
        options->enabled[static_cast<std::size_t>(record->hazard)] = on;
      } else {
        return "no class is named '" + std::string(value) + "' (see --list-classes)";
      }
    } else {
      return "unknown option '" + std::string(arg) + "'";
    }
  }
  if (options->action == CheckOptions::Action::check && options->files.empty()) return "no file to check";
  return "";
}

}  // namespace tab2fixed
