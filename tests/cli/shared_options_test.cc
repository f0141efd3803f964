// The options both programs share, read by the one parser they use.
#include "cli/shared_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tab2fixed {
namespace {

constexpr LineLengthRange RANGE{.shortest = 7, .none = 0};
constexpr SharedOptionSet ALL = taking(SharedOption::suffix) | taking(SharedOption::line_length) |
                                taking(SharedOption::jobs) | taking(SharedOption::colour);

// The option at the first word read back: what it set, or its problem,
// and the index of the word the parser stopped on.
std::string read_back(std::vector<const char*> words, SharedOptionSet options = ALL) {
  // The words hold no program name, so the option stands at index 0.
  int index = 0;
  const SharedOptionRead read = take_shared_option(static_cast<int>(words.size()), words.data(), &index, options, RANGE);
  std::string text;
  // An empty sentence means the option was read without a problem; otherwise only the sentence and
  // its word are reported.
  if (read.sentence[0] != '\0') {
    // What `word` holds depends on the option: "--jobs=1025" reports just '1025', while a bad
    // joined suffix, line length or colour reports the whole word, as in '--line-length=6'.
    text = std::string(read.sentence) + " '" + read.word + "'";
  } else {
    switch (read.option) {
      case SharedOption::none: text = "none"; break;
      case SharedOption::suffix: text = std::string("suffix ") + read.suffix; break;
      // "none" arrives here as the number 0, the value that RANGE gives it.
      case SharedOption::line_length: text = "line length " + std::to_string(read.number); break;
      case SharedOption::jobs: text = "jobs " + std::to_string(read.number); break;
      case SharedOption::colour:
        text = read.colour == Colour::always ? "always" : read.colour == Colour::never ? "never" : "auto";
        break;
    }
  }
  // The index shows how many words were used: "@1" means that the value came from the next word,
  // "@0" that only the option's own word was looked at or that no value followed.
  return text + " @" + std::to_string(index);
}

// A separate value counts as used even when it is refused, so "-j 0" ends at 1, while a missing
// value ends at 0. A suffix keeps its leading dot, as ".INC" does, but a dot alone counts as
// empty.
TEST(SharedOptions, EachValueInTheWordOrTheNext) {
  const struct {
    std::vector<const char*> words;
    const char* expected;
  } cases[] = {
      {{"--suffix=SRC"}, "suffix SRC @0"},
      {{"--suffix", "SRC", "x"}, "suffix SRC @1"},
      {{"--suffix", ".INC"}, "suffix .INC @1"},
      {{"--suffix"}, "a suffix must follow '--suffix' @0"},
      {{"--suffix="}, "a suffix must not be empty: '--suffix=' @0"},
      {{"--suffix", "."}, "a suffix must not be empty: '.' @1"},
      {{"--suffixes=SRC"}, "none @0"},
      {{"--line-length=132"}, "line length 132 @0"},
      {{"--line-length", "none"}, "line length 0 @1"},
      {{"-ffixed-line-length-0"}, "line length 0 @0"},
      {{"--line-length=6"}, "the line length must be a number from 7 on, or none: '--line-length=6' @0"},
      {{"--line-length"}, "the line length is missing after '--line-length' @0"},
      {{"-j", "3"}, "jobs 3 @1"},
      {{"-j8"}, "jobs 8 @0"},
      {{"--jobs=2"}, "jobs 2 @0"},
      {{"--jobs", "2"}, "jobs 2 @1"},
      {{"-j", "0"}, "the number of threads must be from 1 to 1024: '0' @1"},
      {{"--jobs=1025"}, "the number of threads must be from 1 to 1024: '1025' @0"},
      {{"-j"}, "a number of threads must follow '-j' @0"},
      {{"--color=never"}, "never @0"},
      {{"--color", "always"}, "always @1"},
      {{"--color=sometimes"}, "colour must be auto, always or never: '--color=sometimes' @0"},
      {{"--color"}, "auto, always or never must follow '--color' @0"},
      {{"--lf"}, "none @0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words[0]);
    EXPECT_EQ(c.expected, read_back(c.words));
  }
}

// An option outside the set is no error: the result has no sentence, and the index stays at 0, so
// its value word is left unread. With ALL, the same "--color always" would give "always @1".
TEST(SharedOptions, AnOptionNotTakenIsNoneAndTakesNoWord) {
  EXPECT_EQ("none @0", read_back({"--color", "always"}, taking(SharedOption::suffix)));
  EXPECT_EQ("none @0", read_back({"-j", "3"}, taking(SharedOption::colour)));
  EXPECT_EQ("none @0", read_back({"--line-length", "72"}, taking(SharedOption::jobs)));
}

}  // namespace
}  // namespace tab2fixed
