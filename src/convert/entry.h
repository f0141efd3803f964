// The run of one conversion from the command line to the exit status.
#pragma once

namespace tab2fixed {

// The exit status of a run that failed, whatever the failure.
inline constexpr int FAILURE_STATUS = 255;

// Converts the file named by argv[1] into the file named by argv[2] and
// returns the exit status: 0, or FAILURE_STATUS after printing one line per
// failure on standard error. A lone --help or --version prints the help
// text or the version and returns 0; any other argument count prints the
// usage line on standard error, touches no file and returns FAILURE_STATUS.
int run(int argc, const char* const* argv);

}  // namespace tab2fixed
