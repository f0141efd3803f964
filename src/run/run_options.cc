#include "run/run_options.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <string_view>

#include "cli/line_length.h"

namespace tab2fixed {
namespace {

// The value of the option at argv[*index] spelt `name`: what follows
// "name=" (or, for a short `name`, what follows it in the same word), or
// the next word, taken by moving *index past it. Returns false when the
// word is not that option; *value is nullptr when the value is missing.
bool take_value(int argc, const char* const* argv, int* index, std::string_view name, const char** value) {
  const std::string_view arg = argv[*index];
  if (!arg.starts_with(name)) return false;
  const bool short_option = name.size() == 2;
  if (arg.size() > name.size()) {
    if (!short_option && arg[name.size()] != '=') return false;
    *value = argv[*index] + name.size() + (short_option ? 0 : 1);
    return true;
  }
  *value = *index + 1 < argc ? argv[++*index] : nullptr;
  return true;
}

// Reads a number of threads, 1 to 1024, into *threads.
bool read_threads(const char* text, unsigned* threads) {
  const std::string_view digits = text;
  unsigned value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size() || value < 1 || value > 1024) return false;
  *threads = value;
  return true;
}

// Reads the option at argv[*index], moving *index past any value it took
// as the next word; returns an empty problem, or what is wrong with it.
// An option is one branch here.
OptionProblem take_option(int argc, const char* const* argv, int* index, RunOptions* options) {
  const std::string_view arg = argv[*index];
  const char* value = nullptr;
  if (arg == "--in-place" || arg == "-i") {
    options->tree = RunOptions::Tree::in_place;
  } else if (take_value(argc, argv, index, "--to", &value)) {
    if (value == nullptr || *value == '\0') return {"a folder must follow", argv[*index]};
    options->tree = RunOptions::Tree::to_folder;
    options->destination = value;
  } else if (arg == "--copy-others") {
    options->copy_others = true;
  } else if (arg == "--keep-date") {
    options->keep_date = true;
  } else if (arg == "--verbose") {
    options->verbose = true;
  } else if (arg == "--follow-links") {
    options->follow_links = true;
  } else if (take_value(argc, argv, index, "--suffix", &value)) {
    if (value == nullptr || *value == '\0' || std::string_view(value) == ".") {
      return {"a suffix must follow", argv[*index]};
    }
    options->suffixes[options->suffix_count++] = value;
  } else if (take_value(argc, argv, index, "-j", &value) || take_value(argc, argv, index, "--jobs", &value)) {
    if (value == nullptr) return {"a number of threads must follow", argv[*index]};
    if (!read_threads(value, &options->threads)) return {"the number of threads must be from 1 to 1024:", value};
  } else if (arg == "--help") {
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

RunOptions::~RunOptions() {
  std::free(operands);
  std::free(suffixes);
}

OptionProblem parse_run_options(int argc, const char* const* argv, RunOptions* options) {
  // Allocated with the C library, so that a failed allocation is a result
  // to report: new would end the program, which is built without exceptions.
  options->operands = static_cast<const char**>(std::malloc(sizeof(const char*) * static_cast<std::size_t>(argc)));
  options->suffixes = static_cast<const char**>(std::malloc(sizeof(const char*) * static_cast<std::size_t>(argc)));
  if (options->operands == nullptr || options->suffixes == nullptr) return {nullptr, nullptr, ENOMEM};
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
