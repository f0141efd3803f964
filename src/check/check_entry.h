// The run of tab2fixed-check from the command line to the exit status.
#pragma once

namespace tab2fixed {

// Exit statuses: nothing found, something found, a file could not be read
// or the command line was wrong.
inline constexpr int CHECK_CLEAN = 0;
inline constexpr int CHECK_FOUND = 1;
inline constexpr int CHECK_TROUBLE = 2;

// Checks each FILE named in argv ("-" is standard input), printing one line
// per finding on standard output and one per failure on standard error;
// returns the exit status.
int run_check(int argc, const char* const* argv);

}  // namespace tab2fixed
