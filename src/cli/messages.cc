/*
 * Formats messages for standard error and checks what is written to standard output. Messages are
 * built on complain(), and both print functions end in finish_standard_output(), which turns a
 * failed write into a message and -1.
 */
#include "cli/messages.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>

#include "cli/version.h"
#include "textio/file_system.h"

namespace tab2fixed {

void complain(const char* program, const char* format, ...) {
  std::fprintf(stderr, "%s: ", program);
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(stderr, format, arguments);
  va_end(arguments);
  std::fputc('\n', stderr);
}

void complain_about(const char* program, const char* what, const char* path, int error) {
  complain(program, "%s '%s': %s", what, ShownPath(path).c_str(), error_text(error));
}

void complain_of_usage(const char* program, const char* usage, const char* problem) {
  // The problem is passed as an argument, not as the format, so a "%" in it prints as it stands.
  if (problem != nullptr) complain(program, "%s", ShownPath(problem).c_str());
  std::fprintf(stderr, "%sTry '%s --help' for more information.\n", usage, program);
}

int hold_standard_streams(const char* program) {
  // With 0, 1 or 2 closed, a file opened later would take its number, and a
  // message meant for standard error could land in an output.
  if (hold_standard_descriptors() == 0) return 0;
  complain_about(program, "cannot open", "/dev/null", errno);
  return -1;
}

int print_checked(const char* program, std::string_view text) {
  // Cleared so that a short write that sets no errno hands on 0, not a stale value from an earlier
  // call.
  errno = 0;
  const std::size_t written = std::fwrite(text.data(), 1, text.size(), stdout);
  return finish_standard_output(program, written == text.size() ? 0 : errno);
}

int print_version(const char* program) {
  std::printf("%s %s\n", program, VERSION);
  return finish_standard_output(program);
}

int finish_standard_output(const char* program, int earlier_error) {
  errno = 0;
  // A failed flush replaces the earlier reason with its own. If the flush succeeds but the error
  // flag is set, an earlier write failed: its reason is the one passed in, or EIO when that is 0.
  if (std::fflush(stdout) != 0) {
    earlier_error = errno;
  } else if (!std::ferror(stdout)) {
    return 0;
  }
  complain(program, "cannot write standard output: %s", error_text(earlier_error != 0 ? earlier_error : EIO));
  return -1;
}

}  // namespace tab2fixed
