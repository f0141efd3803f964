// The run of one conversion from the command line to the exit status.
#pragma once

namespace tab2fixed {

// The program's name, as its messages begin.
inline constexpr const char PROGRAM[] = "tab2fixed";

// The exit status of a run that failed, whatever the failure.
inline constexpr int FAILURE_STATUS = 255;

// Reads the options of argv (see RunOptions) and converts the file named by
// its first operand into the file named by its second ("-" standard input,
// or standard output); returns the exit status: 0, or FAILURE_STATUS after
// printing one line per failure on standard error. --help or --version
// prints the help text or the version and returns 0; an unknown option or
// any other count of operands prints the usage line on standard error,
// touches no file and returns FAILURE_STATUS.
int run(int argc, const char* const* argv);

}  // namespace tab2fixed
