// The words of a command line as both programs read them, GNU style.
#pragma once

#include <string_view>

namespace tab2fixed {

// True when `arg` starts with `prefix`; *rest is then what follows it.
bool after(std::string_view arg, std::string_view prefix, std::string_view* rest);

// Reads the option spelt `name` at argv[*index] whose value is required, as
// getopt_long reads it: "--name=VALUE" or "--name VALUE", and for a short
// name ("-j") "-jVALUE" or "-j VALUE"; a value in the next word moves
// *index onto it. Returns false when the word is not that option; *value
// is nullptr when the value is missing (the option is the last word).
bool take_value(int argc, const char* const* argv, int* index, std::string_view name, const char** value);

}  // namespace tab2fixed
