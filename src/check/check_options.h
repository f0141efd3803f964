// The command line of tab2fixed-check, read into settings.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "check/hazard_class.h"
#include "check/hazard_watcher.h"
#include "check/report_writer.h"
#include "cli/shared_options.h"

namespace tab2fixed {

struct CheckOptions {
  enum class Action { check, help, version, list_classes };
  using Colour = ::tab2fixed::Colour;
  Action action = Action::check;
  CheckSettings settings;
  std::array<bool, HAZARD_COUNT> enabled = [] {
    std::array<bool, HAZARD_COUNT> all{};
    all.fill(true);
    return all;
  }();
  bool notes = true;
  bool summary = false;
  ReportFormat format = ReportFormat::gcc;
  Colour colour = Colour::automatic;  // on a terminal, unless NO_COLOR is set
  std::vector<std::string> suffixes;  // besides the fixed-form ones, as given (see SuffixSet::add)
  std::vector<std::string> files;     // files and folders to check; "-" is standard input
};

// Reads argv into *options; returns an empty string, or what is wrong with
// the command line, as one sentence without the program's name. The
// compiler's spellings of the check's own settings are read as the check's
// own: -ffixed-line-length-*, -fdiagnostics-column-unit=,
// -fdiagnostics-color[=], -fno-diagnostics-color and -fd-lines-as-comments;
// -fd-lines-as-code and -ffree-form, which the check cannot honour, are
// refused with the reason. Unless --strict-options is given, the other
// flags that a build hands over are passed over: -std=..., -f..., -m...,
// -W... that names no class, -I, -D, -U and -J with the value in the word
// or as the next word, -isystem DIR, -O..., -g..., -w, -pedantic,
// -pedantic-errors, -cpp, -nocpp and -pthread; a -W word within two edits
// of a class name is taken as a misspelt class and refused.
std::string parse_check_options(int argc, const char* const* argv, CheckOptions* options);

}  // namespace tab2fixed
