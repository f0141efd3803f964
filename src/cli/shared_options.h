// The options both programs take, read by one parser with one spelling
// each: --suffix=SUF, --line-length=N (and the compiler's
// -ffixed-line-length-N), -j N / --jobs=N and --color=WHEN, each value
// also as the next word.
#pragma once

#include <cstdint>
#include <string_view>

namespace tab2fixed {

// Which shared option a word was.
enum class SharedOption { none, suffix, line_length, jobs, colour };

// The shared options a program takes: a set of (1 << SharedOption) bits.
using SharedOptionSet = unsigned;
constexpr SharedOptionSet taking(SharedOption option) { return 1u << static_cast<unsigned>(option); }

// When to colour what is printed.
enum class Colour { automatic, always, never };

// The line lengths a program takes: from `shortest` to a bound far past
// any build's, and `none` (read from "none" or 0) for no limit.
struct LineLengthRange {
  std::int64_t shortest;
  std::int64_t none;
};

// One shared option read, or what is wrong with it.
struct SharedOptionRead {
  SharedOption option = SharedOption::none;  // none: the word is no shared option
  const char* suffix = nullptr;              // of --suffix, as given
  std::int64_t number = 0;                   // the line length, or the thread count
  Colour colour = Colour::automatic;         // of --color
  // When the option is wrong, the sentence that says so, shown as
  // "SENTENCE 'WORD'", and the word it is about; else an empty sentence.
  char sentence[96] = {};
  const char* word = nullptr;
};

// Reads "auto", "always" or "never" into *colour; returns false, leaving
// it alone, for any other word.
bool read_colour(std::string_view word, Colour* colour);

// Reads the option at argv[*index] (argc words in all) if it is a shared
// one of `options`, moving *index onto a value taken from the next word;
// the line length is read within `range`, the thread count from 1 to 1024.
SharedOptionRead take_shared_option(int argc, const char* const* argv, int* index, SharedOptionSet options,
                                    const LineLengthRange& range);

}  // namespace tab2fixed
