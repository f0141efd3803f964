/*
 * Checks how a command line is read, by a table of word lists and the one line of text each must
 * give. Each row goes through read_back(), which puts the program's name first, calls
 * parse_run_options() and flattens either the problem or the options into that text. A problem
 * hides the options, and a setting left at its default mostly leaves no word, so comparing whole
 * strings also shows that nothing else was set by the way.
 */
#include "run/run_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tab2fixed {
namespace {

// A command line read back as words: the action, the line length, the
// line end, the thread count and the operands, or the problem.
std::string read_back(std::vector<const char*> words) {
  // parse_run_options() takes words as main() gets them, with the program's name first. The list
  // is passed by value, so the table's row stays as it was.
  words.insert(words.begin(), "tab2fixed");
  RunOptions options;
  const OptionProblem problem = parse_run_options(static_cast<int>(words.size()), words.data(), &options);
  // No row expects an error here: this field stays 0 both for lines that are read and for those
  // refused with a contradiction or a sentence.
  EXPECT_EQ(0, problem.error);
  // A contradiction involves two options and is told by `other`, so it is looked at before the
  // sentence, which goes with one word only.
  if (problem.other != nullptr) {
    // The value is null when the option is a single word. "--to=fixed" comes back as that one
    // word, while "--to", "fixed" comes back as a word and a value, so both are shown as they were
    // typed.
    const auto given = [](const char* word, const char* value) {
      return std::string(word) + (value != nullptr ? std::string(" ") + value : "");
    };
    return "contradiction: " + given(problem.other, problem.other_value) + " / " + given(problem.word, problem.word_value);
  }
  // An empty sentence, not a null one, means that there was no problem. The offending word follows
  // the sentence: for "-j", "0" it is the value "0", for "--jobs=1025" the sentence is followed by
  // "1025" alone.
  if (problem.sentence[0] != '\0') return std::string("problem: ") + problem.sentence + " " + problem.word;
  std::string text = options.action == RunOptions::Action::help      ? "help"
                     : options.action == RunOptions::Action::version ? "version"
                                                                     : "convert";
  // The line length and the line end are written in every case, defaults included; a length of 0
  // is what "none" gives.
  text += " L=" + std::to_string(options.conversion.line_length);
  text += options.line_end == LineEnd::lf ? " lf" : " crlf";
  // `tree` holds one value, so at most one of these four words appears; a plain conversion of one
  // file to another shows none of them.
  if (options.tree == RunOptions::Tree::in_place) text += " in-place";
  if (options.tree == RunOptions::Tree::to_folder) text += std::string(" to=") + options.destination;
  if (options.tree == RunOptions::Tree::check) text += " check";
  if (options.tree == RunOptions::Tree::diff) text += " diff";
  for (int i = 0; i < options.suffix_count; ++i) text += std::string(" suffix=") + options.suffixes[i];
  // 0 stands for no thread count given. It cannot be mistaken for a given one, as "-j 0" is
  // refused with a problem.
  if (options.threads != 0) text += " j=" + std::to_string(options.threads);
  // The brackets keep an operand apart from the words above: after "--", the operand "--lf" shows
  // as "[--lf]" while the line end still reads "crlf".
  for (int i = 0; i < options.operand_count; ++i) text += std::string(" [") + options.operands[i] + "]";
  return text;
}

// Rows differ in where the options stand, since they may come before, between or after the
// operands, and in how a value is joined to its option. A repeated line length takes the last one,
// but a second, different choice of tree action is a contradiction, told in the order typed.
TEST(RunOptions, ReadsTheCommandLine) {
  const struct {
    const char* name;
    std::vector<const char*> words;
    const char* expected;
  } cases[] = {
      {"two_paths_as_ever", {"in.for", "out.f"}, "convert L=72 crlf [in.for] [out.f]"},
      {"no_words", {}, "convert L=72 crlf"},
      {"dash_is_an_operand", {"-", "-"}, "convert L=72 crlf [-] [-]"},
      {"lf", {"--lf", "in.for", "out.f"}, "convert L=72 lf [in.for] [out.f]"},
      {"options_anywhere", {"in.for", "--lf", "out.f", "--line-length=132"}, "convert L=132 lf [in.for] [out.f]"},
      {"line_length_as_two_words", {"--line-length", "none", "in.for", "out.f"}, "convert L=0 crlf [in.for] [out.f]"},
      {"compiler_spelling", {"-ffixed-line-length-132", "a", "b"}, "convert L=132 crlf [a] [b]"},
      {"compiler_none", {"-ffixed-line-length-none", "a", "b"}, "convert L=0 crlf [a] [b]"},
      {"compiler_equals", {"-ffixed-line-length=80", "a", "b"}, "convert L=80 crlf [a] [b]"},
      {"last_line_length_wins", {"--line-length=80", "--line-length=132", "a", "b"}, "convert L=132 crlf [a] [b]"},
      {"double_dash_ends_options", {"--", "--help", "--lf"}, "convert L=72 crlf [--help] [--lf]"},
      {"options_before_double_dash", {"--lf", "--", "-x"}, "convert L=72 lf [-x]"},
      {"second_double_dash_is_an_operand", {"--", "--"}, "convert L=72 crlf [--]"},
      {"help_with_paths", {"--help", "out"}, "help L=72 crlf [out]"},
      {"version", {"--version"}, "version L=72 crlf"},
      {"unknown_long_option", {"--frobnicate", "a", "b"}, "problem: unknown option --frobnicate"},
      {"unknown_short_option", {"a", "-x", "b"}, "problem: unknown option -x"},
      {"option_with_unwanted_value", {"--lf=yes", "a", "b"}, "problem: unknown option --lf=yes"},
      {"no_abbreviations", {"--hel"}, "problem: unknown option --hel"},
      {"bad_line_length", {"--line-length=6", "a", "b"}, "problem: the line length must be a number from 7 on, or none: --line-length=6"},
      {"bad_line_length_word", {"--line-length", "wide", "a"}, "problem: the line length must be a number from 7 on, or none: wide"},
      {"missing_line_length", {"a", "b", "--line-length"}, "problem: the line length is missing after --line-length"},
      {"unknown_option_beats_help", {"--help", "--frobnicate"}, "problem: unknown option --frobnicate"},
      {"threads", {"-j", "3", "a", "b"}, "convert L=72 crlf j=3 [a] [b]"},
      {"threads_in_one_word", {"a", "-j8", "b"}, "convert L=72 crlf j=8 [a] [b]"},
      {"threads_long", {"a", "b", "--jobs=1"}, "convert L=72 crlf j=1 [a] [b]"},
      {"threads_with_the_other_options", {"--lf", "-j", "2", "--line-length=132", "a", "b"},
       "convert L=132 lf j=2 [a] [b]"},
      {"no_threads", {"-j", "0", "a", "b"}, "problem: the number of threads must be from 1 to 1024: 0"},
      {"too_many_threads", {"--jobs=1025", "a", "b"}, "problem: the number of threads must be from 1 to 1024: 1025"},
      {"missing_thread_count", {"a", "b", "-j"}, "problem: a number of threads must follow -j"},
      {"in_place_twice", {"-i", "--in-place", "a"}, "convert L=72 crlf in-place [a]"},
      {"same_folder_twice", {"--to=d", "--to", "d", "a"}, "convert L=72 crlf to=d [a]"},
      {"in_place_then_to", {"-i", "--to=fixed", "a"}, "contradiction: -i / --to=fixed"},
      {"to_then_in_place", {"--to", "fixed", "a", "--in-place"}, "contradiction: --to fixed / --in-place"},
      {"two_folders", {"--to=a", "x", "--to", "b"}, "contradiction: --to=a / --to b"},
      {"check", {"--check", "--suffix", "SRC", "-j2", "src"}, "convert L=72 crlf check suffix=SRC j=2 [src]"},
      {"diff", {"--lf", "--diff", "--suffix=.inc", "src"}, "convert L=72 lf diff suffix=.inc [src]"},
      {"check_then_diff", {"--check", "--diff", "a"}, "contradiction: --check / --diff"},
      {"diff_then_in_place", {"--diff", "-i", "a"}, "contradiction: --diff / -i"},
      {"to_then_check", {"--to=d", "--check", "a"}, "contradiction: --to=d / --check"},
      {"colour_is_not_taken", {"--color=never", "a", "b"}, "problem: unknown option --color=never"},
      {"colour_takes_no_word", {"--color", "never", "a"}, "problem: unknown option --color"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // read_back() returns a std::string, so the comparison is of the characters, not of pointers.
    EXPECT_EQ(c.expected, read_back(c.words));
  }
}

}  // namespace
}  // namespace tab2fixed
