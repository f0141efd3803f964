#include "check/check_options.h"

#include <algorithm>
#include <string_view>

#include "cli/option_words.h"
#include "cli/shared_options.h"
#include "convert/fixed_layout.h"

namespace tab2fixed {
namespace {

// The lengths a build may read fixed form at.
constexpr LineLengthRange LINE_LENGTHS{.shortest = layout::STATEMENT_COLUMN, .none = layout::NO_LINE_LENGTH};

// The fewest single-character edits that turn `a` into `b`.
std::size_t edit_distance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// True when `name`, the word after -W or -Wno-, is meant as a class: one
// of them, or within two edits of one, so that a misspelt class is
// refused rather than passed over as the compiler's.
bool names_a_class(std::string_view name) {
  if (name == "all") return true;
  for (const HazardClass& record : hazard_classes()) {
    if (edit_distance(name, record.name) <= 2) return true;
  }
  return false;
}

// True when `arg` is one of the compiler's spellings that the check reads
// as its own, since they decide how a line is read or how the report
// looks: the line length, the D lines, the source form, the column unit
// and the colour.
bool is_own_compiler_spelling(std::string_view arg) {
  return arg.starts_with("-ffixed-line-length") || arg.starts_with("-fd-lines-as-") || arg == "-ffree-form" ||
         arg.starts_with("-fdiagnostics-column-unit") || arg.starts_with("-fdiagnostics-color") ||
         arg == "-fno-diagnostics-color";
}

// The number of words the compiler's flag at argv[i] takes (1, or 2 with
// its value as the next word), or 0 when it is none the check passes over:
// the compiler's fixed-form flags, as a build hands them over in $(FFLAGS).
int compiler_flag_words(int argc, const char* const* argv, int i) {
  const std::string_view arg = argv[i];
  std::string_view rest;
  if (is_own_compiler_spelling(arg)) return 0;
  if ((arg == "-I" || arg == "-D" || arg == "-U" || arg == "-J" || arg == "-isystem") && i + 1 < argc) return 2;
  if (after(arg, "-std=", &rest) || after(arg, "-I", &rest) || after(arg, "-D", &rest) ||
      after(arg, "-U", &rest) || after(arg, "-J", &rest) || after(arg, "-O", &rest) || after(arg, "-g", &rest)) {
    return 1;
  }
  if (arg == "-w" || arg == "-pedantic" || arg == "-pedantic-errors" || arg == "-cpp" || arg == "-nocpp" ||
      arg == "-pthread") {
    return 1;
  }
  if ((after(arg, "-m", &rest) || after(arg, "-f", &rest)) && !rest.empty()) return 1;
  if ((after(arg, "-Wno-", &rest) || after(arg, "-W", &rest)) && !rest.empty() && !names_a_class(rest)) return 1;
  return 0;
}

// True when --strict-options stands before any "--".
bool strict_options(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--") return false;
    if (arg == "--strict-options") return true;
  }
  return false;
}

}  // namespace

std::string parse_check_options(int argc, const char* const* argv, CheckOptions* options) {
  const bool strict = strict_options(argc, argv);
  bool options_end = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    std::string_view value;
    const int flag_words = strict || options_end ? 0 : compiler_flag_words(argc, argv, i);
    if (flag_words > 0) {
      i += flag_words - 1;
      continue;
    }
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
    } else if (arg == "--strict-options") {
      // Read before the rest: see strict_options().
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
    } else if (after(arg, "--column-unit=", &value) || after(arg, "-fdiagnostics-column-unit=", &value)) {
      if (value == "display") {
        options->settings.unit = ColumnUnit::display;
      } else if (value == "byte") {
        options->settings.unit = ColumnUnit::byte;
      } else {
        return "the column unit must be display or byte: '" + std::string(arg) + "'";
      }
    } else if (arg == "-fdiagnostics-color") {
      options->colour = CheckOptions::Colour::always;  // as GCC reads it without a value
    } else if (arg == "-fno-diagnostics-color") {
      options->colour = CheckOptions::Colour::never;
    } else if (arg == "-fd-lines-as-comments") {
      // How the check reads a D in column 1 already, as the conversion does.
    } else if (arg == "-fd-lines-as-code") {
      return "'-fd-lines-as-code' cannot be checked: tab2fixed converts a line with D in column 1 as a comment line, "
             "which it would leave unconverted";
    } else if (arg == "-ffree-form") {
      return "'-ffree-form' cannot be checked: tab2fixed converts tab form into fixed form";
    } else if (after(arg, "-fdiagnostics-color=", &value)) {
      if (!read_colour(value, &options->colour)) {
        return "colour must be auto, always or never: '" + std::string(arg) + "'";
      }
    } else if (after(arg, "-Wno-", &value) || after(arg, "-W", &value)) {
      const bool on = !arg.starts_with("-Wno-");
      if (value == "all") {
        options->enabled.fill(on);
      } else if (const HazardClass* record = find_hazard_class(value)) {
        options->enabled[static_cast<std::size_t>(record->hazard)] = on;
      } else {
        return "no class is named '" + std::string(value) + "' (see --list-classes)";
      }
    } else if (const SharedOptionRead shared = take_shared_option(
                   argc, argv, &i, taking(SharedOption::suffix) | taking(SharedOption::line_length) |
                                       taking(SharedOption::colour), LINE_LENGTHS);
               shared.option != SharedOption::none) {
      if (shared.sentence[0] != '\0') return std::string(shared.sentence) + " '" + shared.word + "'";
      if (shared.option == SharedOption::suffix) options->suffixes.emplace_back(shared.suffix);
      if (shared.option == SharedOption::line_length) options->settings.line_length = shared.number;
      if (shared.option == SharedOption::colour) options->colour = shared.colour;
    } else {
      return "unknown option '" + std::string(arg) + "'";
    }
  }
  if (options->action == CheckOptions::Action::check && options->files.empty()) return "no file to check";
  return "";
}

}  // namespace tab2fixed
