// The command line of tab2fixed, read GNU style into a record: options
// wherever they stand before "--", each recognised by its whole word, and
// the other words, in order, its operands.
#pragma once

#include <cstdint>

#include "cli/shared_options.h"
#include "convert/conversion_options.h"
#include "textio/text_output.h"

namespace tab2fixed {

struct RunOptions {
  enum class Action { convert, help, version };
  Action action = Action::convert;
  ConversionOptions conversion;       // the line length
  LineEnd line_end = LineEnd::crlf;   // --lf: LF alone
  // A run over many files: --in-place (-i), --to=DEST (--to DEST), or the
  // read-only --check and --diff.
  enum class Tree { none, in_place, to_folder, check, diff };
  Tree tree = Tree::none;
  const char* tree_word = nullptr;    // the option that chose `tree`, as given
  const char* tree_value = nullptr;   // its value, when given as the next word
  const char* destination = nullptr;  // of --to
  bool copy_others = false;           // --copy-others
  bool keep_date = false;             // --keep-date
  bool verbose = false;               // --verbose
  bool follow_links = false;          // --follow-links
  unsigned threads = 0;               // -j N, --jobs=N: threads, files at once or for one large file; 0 for the default
  // Each --suffix=SUF's SUF, in the order given, in room of the record's own.
  const char** suffixes = nullptr;
  int suffix_count = 0;
  // The operands in the order given: every word that is no option, "-"
  // included, and every word after "--". The room for them is the record's
  // own.
  const char** operands = nullptr;
  int operand_count = 0;

  RunOptions() = default;
  ~RunOptions();
  RunOptions(const RunOptions&) = delete;
  RunOptions& operator=(const RunOptions&) = delete;
};

// What was wrong with a command line: a sentence, and the word it is about,
// shown as "SENTENCE 'WORD'"; or two options that cannot both hold, shown
// as "'OTHER' and 'WORD' cannot both hold"; or the errno of a failure to
// read it at all.
struct OptionProblem {
  char sentence[96] = {};             // empty when no option was wrong
  const char* word = nullptr;
  const char* word_value = nullptr;   // the value of WORD given as the next word
  const char* other = nullptr;        // the earlier of two contradictory options
  const char* other_value = nullptr;  // its value given as the next word
  int error = 0;
};

// Reads argv (argc words, the program's name first) into *options; returns
// an empty problem, the first thing wrong with an option, or the error of a
// failed allocation of the operands' room. How many operands an action
// needs, and which options go together, is for the caller to judge.
OptionProblem parse_run_options(int argc, const char* const* argv, RunOptions* options);

}  // namespace tab2fixed
