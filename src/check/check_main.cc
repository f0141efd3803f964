/*
 * Hands the command line to run_check and returns its result as exit status.
 */
#include "check/check_entry.h"
#include "textio/process.h"

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) { return tab2fixed::run_with_utf8_arguments(argc, argv, tab2fixed::run_check); }
#else
int main(int argc, char** argv) { return tab2fixed::run_check(argc, argv); }
#endif
