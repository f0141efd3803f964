/*
 * Tries one command-line word against the options the caller's set allows and returns the outcome
 * as a single SharedOptionRead. Its option stays none when nothing matched; once it names an
 * option, a non-empty sentence means the value was missing or bad. *index moves only onto a value
 * taken from the next word, so the caller can step on from there.
 */
#include "cli/shared_options.h"

#include <charconv>
#include <cstdio>
#include <string_view>

#include "cli/line_length.h"
#include "cli/option_words.h"

namespace tab2fixed {
namespace {

// Reads a number of threads, 1 to 1024, into *threads.
bool read_threads(std::string_view digits, std::int64_t* threads) {
  // An unsigned target makes from_chars refuse "-1" outright; "4x" fails the end test, and 0 and
  // 1025 fail the range.
  unsigned value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size() || value < 1 || value > 1024) return false;
  *threads = value;
  return true;
}

// `read` with the sentence that says what is wrong with `word`.
SharedOptionRead wrong(SharedOptionRead read, const char* sentence, const char* word) {
  // snprintf cuts a sentence that would overrun the array. The word is only pointed to, so it must
  // outlive the result, as the argv strings passed here do.
  std::snprintf(read.sentence, sizeof read.sentence, "%s", sentence);
  read.word = word;
  return read;
}

}  // namespace

bool read_colour(std::string_view word, Colour* colour) {
  if (word == "auto") {
    *colour = Colour::automatic;
  } else if (word == "always") {
    *colour = Colour::always;
  } else if (word == "never") {
    *colour = Colour::never;
  } else {
    return false;
  }
  return true;
}

SharedOptionRead take_shared_option(int argc, const char* const* argv, int* index, SharedOptionSet options,
                                    const LineLengthRange& range) {
  SharedOptionRead read;
  const char* value = nullptr;
  const char* const option = argv[*index];
  const auto takes = [options](SharedOption shared) { return (options & taking(shared)) != 0; };
  // The set is tested before the word is read, so an option the program does not take leaves
  // *index where it was.
  if (takes(SharedOption::suffix) && take_value(argc, argv, index, "--suffix", &value)) {
    read.option = SharedOption::suffix;
    if (value == nullptr) return wrong(read, "a suffix must follow", option);
    // argv[*index] is the word that held the value: all of "--suffix=" when joined, or the next
    // word when separate.
    if (*value == '\0' || std::string_view(value) == ".") return wrong(read, "a suffix must not be empty:", argv[*index]);
    read.suffix = value;
  } else if (takes(SharedOption::jobs) &&
             (take_value(argc, argv, index, "-j", &value) || take_value(argc, argv, index, "--jobs", &value))) {
    read.option = SharedOption::jobs;
    if (value == nullptr) return wrong(read, "a number of threads must follow", option);
    if (!read_threads(value, &read.number)) return wrong(read, "the number of threads must be from 1 to 1024:", value);
  } else if (takes(SharedOption::colour) && take_value(argc, argv, index, "--color", &value)) {
    read.option = SharedOption::colour;
    if (value == nullptr) return wrong(read, "auto, always or never must follow", option);
    if (!read_colour(value, &read.colour)) return wrong(read, "colour must be auto, always or never:", argv[*index]);
  } else if (takes(SharedOption::line_length)) {
    switch (take_line_length(argc, argv, index, range, &read.number)) {
      case LineLengthOption::other:
        // The option is still none here, which tells the caller that the word is not a shared
        // option.
        return read;
      case LineLengthOption::read:
        read.option = SharedOption::line_length;
        break;
      case LineLengthOption::bad_value:
        read.option = SharedOption::line_length;
        // This sentence carries range.shortest, so it is formatted here; wrong() takes only
        // finished text.
        std::snprintf(read.sentence, sizeof read.sentence, "the line length must be a number from %lld on, or none:",
                      static_cast<long long>(range.shortest));
        read.word = argv[*index];
        return read;
      case LineLengthOption::missing_value:
        read.option = SharedOption::line_length;
        return wrong(read, "the line length is missing after", option);
    }
  }
  return read;
}

}  // namespace tab2fixed
