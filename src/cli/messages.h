// What both programs say on their standard streams, under one policy:
// every failure is named on standard error, each message one line that
// begins with the program's name; every write to standard output is
// checked, and standard output is flushed and its error flag tested
// before the program exits.
#pragma once

#include <cstddef>
#include <string_view>

#include "cli/shown_path.h"

namespace tab2fixed {

#if defined(__GNUC__)
#define TAB2FIXED_PRINTF_LIKE(format_index) [[gnu::format(printf, format_index, format_index + 1)]]
#else
#define TAB2FIXED_PRINTF_LIKE(format_index)
#endif

// A path as a message shows it (see shown_path()), held for one message.
class ShownPath {
 public:
  explicit ShownPath(const char* path) { shown_path(path, text_); }
  const char* c_str() const { return text_; }

 private:
  char text_[SHOWN_PATH_SIZE];
};

// Prints "PROGRAM: MESSAGE" on standard error, MESSAGE made as printf
// makes it from `format`.
TAB2FIXED_PRINTF_LIKE(2) void complain(const char* program, const char* format, ...);

// Prints "PROGRAM: WHAT 'PATH': REASON" on standard error: PATH shown with
// its control bytes escaped, REASON the system's text for `error`.
void complain_about(const char* program, const char* what, const char* path, int error);

// Prints "PROGRAM: PROBLEM" when `problem` is given, then `usage` and a
// pointer to --help, on standard error.
void complain_of_usage(const char* program, const char* usage, const char* problem = nullptr);

// Makes sure descriptors 0, 1 and 2 are open (hold_standard_descriptors());
// returns 0, or -1 after saying what failed.
int hold_standard_streams(const char* program);

// Writes `text` on standard output and flushes it; returns 0, or -1 after
// saying that standard output cannot be written.
int print_checked(const char* program, std::string_view text);

// Writes "PROGRAM VERSION" and a line end as print_checked() does.
int print_version(const char* program);

// Flushes standard output and tests its error flag, as a program does
// before it exits; returns 0, or -1 after saying that standard output
// cannot be written, with the reason of the flush or else `earlier_error`
// (an errno value a writer kept, 0 when none).
int finish_standard_output(const char* program, int earlier_error = 0);

}  // namespace tab2fixed
