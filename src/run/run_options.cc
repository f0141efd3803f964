#include "run/run_options.h"

#include <cerrno>
#include <cstdio>
#include <new>
#include <string_view>

#include "cli/option_words.h"
#include "convert/fixed_layout.h"

namespace tab2fixed {
namespace {

// The lengths a build may read fixed form at.
constexpr LineLengthRange LINE_LENGTHS{.shortest = layout::STATEMENT_COLUMN, .none = layout::NO_LINE_LENGTH};

// A problem: `sentence`, about `word`.
OptionProblem problem(const char* sentence, const char* word) {
  OptionProblem problem;
  std::snprintf(problem.sentence, sizeof problem.sentence, "%s", sentence);
  problem.word = word;
  return problem;
}

// Sets the mode of a run over many files chosen by the option `word`
// (with the folder `destination` of --to, and `value` when that was the
// next word); returns a problem naming both options when an earlier one
// chose another mode or another folder.
OptionProblem choose_tree(RunOptions::Tree tree, const char* word, const char* value, const char* destination,
                          RunOptions* options) {
  const bool same_folder = destination == nullptr || options->destination == nullptr ||
                           std::string_view(destination) == options->destination;
  if (options->tree != RunOptions::Tree::none && (options->tree != tree || !same_folder)) {
    OptionProblem both;
    both.word = word;
    both.word_value = value;
    both.other = options->tree_word;
    both.other_value = options->tree_value;
    return both;
  }
  options->tree = tree;
  options->tree_word = word;
  options->tree_value = value;
  options->destination = destination;
  return {};
}

// Reads the option at argv[*index], moving *index past any value it took
// as the next word; returns an empty problem, or what is wrong with it.
// An option is one branch here.
OptionProblem take_option(int argc, const char* const* argv, int* index, RunOptions* options) {
  const std::string_view arg = argv[*index];
  const int at = *index;
  const char* value = nullptr;
  if (arg == "--in-place" || arg == "-i") {
    return choose_tree(RunOptions::Tree::in_place, argv[*index], nullptr, nullptr, options);
  } else if (take_value(argc, argv, index, "--to", &value)) {
    if (value == nullptr || *value == '\0') return problem("a folder must follow", argv[*index]);
    return choose_tree(RunOptions::Tree::to_folder, argv[at], at == *index ? nullptr : value, value, options);
  } else if (arg == "--check") {
    return choose_tree(RunOptions::Tree::check, argv[*index], nullptr, nullptr, options);
  } else if (arg == "--diff") {
    return choose_tree(RunOptions::Tree::diff, argv[*index], nullptr, nullptr, options);
  } else if (arg == "--copy-others") {
    options->copy_others = true;
  } else if (arg == "--keep-date") {
    options->keep_date = true;
  } else if (arg == "--verbose") {
    options->verbose = true;
  } else if (arg == "--follow-links") {
    options->follow_links = true;
  } else if (arg == "--help") {
    options->action = RunOptions::Action::help;
  } else if (arg == "--version") {
    options->action = RunOptions::Action::version;
  } else if (arg == "--lf") {
    options->line_end = LineEnd::lf;
  } else {
    const SharedOptionRead shared = take_shared_option(
        argc, argv, index, taking(SharedOption::suffix) | taking(SharedOption::line_length) | taking(SharedOption::jobs),
        LINE_LENGTHS);
    if (shared.sentence[0] != '\0') return problem(shared.sentence, shared.word);
    switch (shared.option) {
      case SharedOption::suffix:
        options->suffixes[options->suffix_count++] = shared.suffix;
        break;
      case SharedOption::line_length:
        options->conversion.line_length = shared.number;
        break;
      case SharedOption::jobs:
        options->threads = static_cast<unsigned>(shared.number);
        break;
      case SharedOption::colour:  // not taken: nothing of tab2fixed's is coloured
      case SharedOption::none:
        return problem("unknown option", argv[at]);
    }
  }
  return {};
}

}  // namespace

RunOptions::~RunOptions() {
  delete[] operands;
  delete[] suffixes;
}

OptionProblem parse_run_options(int argc, const char* const* argv, RunOptions* options) {
  // A failed allocation is a result to report: the program throws nothing.
  const auto room = static_cast<std::size_t>(argc);
  options->operands = new (std::nothrow) const char*[room];
  options->suffixes = new (std::nothrow) const char*[room];
  if (options->operands == nullptr || options->suffixes == nullptr) {
    OptionProblem failed;
    failed.error = ENOMEM;
    return failed;
  }
  bool options_end = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (options_end || arg == "-" || !arg.starts_with('-')) {
      options->operands[options->operand_count++] = argv[i];
    } else if (arg == "--") {
      options_end = true;
    } else if (OptionProblem problem = take_option(argc, argv, &i, options);
               problem.sentence[0] != '\0' || problem.other != nullptr) {
      return problem;
    }
  }
  return {};
}

}  // namespace tab2fixed
