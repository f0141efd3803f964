// The command line of a run over many files.
#pragma once

#include <string>
#include <vector>

#include "convert/tree_conversion.h"

namespace tab2fixed {

// True when `argument` asks for a run over many files: --in-place, -i,
// --to=DEST.
bool asks_for_tree(const char* argument);

// Reads argv into *options and *paths; returns an empty string, or what is
// wrong with the command line, as one sentence without the program's name.
std::string parse_tree_arguments(int argc, const char* const* argv, TreeOptions* options,
                                 std::vector<std::string>* paths);

}  // namespace tab2fixed
