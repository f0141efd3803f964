#include "convert/run_options.h"

#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "cli/line_length.h"

namespace tab2fixed {
namespace {

// Reads the option at argv[*index], moving *index past any value it took
// as the next word; returns an empty problem, or what is wrong with it.
// An option is one branch here.
OptionProblem take_option(int argc, const char* const* argv, int* index, RunOptions* options) {
  const std::string_view arg = argv[*index];
  if (arg == "--help") {
    options->action = RunOptions::Action::help;
  } else if (arg == "--version") {
    options->action = RunOptions::Action::version;
  } else if (arg == "--lf") {
    options->line_end = LineEnd::lf;
  } else {
    switch (take_line_length(argc, argv, index, &options->conversion.line_length)) {
      case LineLengthOption::read:
        break;
      case LineLengthOption::bad_value:
        return {"the line length must be a number from 7 on, or none:", argv[*index]};
      case LineLengthOption::missing_value:
        return {"the line length is missing after", argv[*index]};
      case LineLengthOption::other:
        return {"unknown option", argv[*index]};
    }
  }
  return {};
}

}  // namespace

RunOptions::~RunOptions() { std::free(operands); }

OptionProblem parse_run_options(int argc, const char* const* argv, RunOptions* options) {
  // Allocated with the C library: the program links no C++ library.
  options->operands = static_cast<const char**>(std::malloc(sizeof(const char*) * static_cast<std::size_t>(argc)));
  if (options->operands == nullptr) return {nullptr, nullptr, ENOMEM};
  bool options_end = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (options_end || arg == "-" || !arg.starts_with('-')) {
      options->operands[options->operand_count++] = argv[i];
    } else if (arg == "--") {
      options_end = true;
    } else if (OptionProblem problem = take_option(argc, argv, &i, options); problem.sentence != nullptr) {
      return problem;
    }
  }
  return {};
}

}  // namespace tab2fixed
