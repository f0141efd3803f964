#include "convert/entry.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "convert/converter.h"
#include "convert/shown_path.h"
#include "textio/text_input.h"
#include "textio/text_output.h"

namespace tab2fixed {
namespace {

void report(const char* what, const char* path, int error) {
  char shown[SHOWN_PATH_SIZE];
  std::fprintf(stderr, "tab2fixed: %s '%s': %s\n", what, shown_path(path, shown), std::strerror(error));
}

void report_same_file(const char* input_path, const char* output_path) {
  char shown_input[SHOWN_PATH_SIZE], shown_output[SHOWN_PATH_SIZE];
  std::fprintf(stderr, "tab2fixed: '%s' and '%s' are the same file\n", shown_path(input_path, shown_input),
               shown_path(output_path, shown_output));
}

}  // namespace

int hold_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // open() takes the lowest free descriptor, which is this one; any other
    // means that this one was open after all.
    int held = ::open("/dev/null", O_RDWR);
    if (held < 0) return -1;
    if (held != fd) ::close(held);
  }
  return 0;
}

int run(int argc, const char* const* argv) {
  // With 0, 1 or 2 closed, a file opened now would take its number, and a
  // message meant for standard error could land in the output.
  if (hold_standard_descriptors() < 0) {
    report("cannot open", "/dev/null", errno);
    return FAILURE_STATUS;
  }
  if (argc != 3) return 0;
  const char* input_path = argv[1];
  const char* output_path = argv[2];

  // The input is opened and its first block read before the output is
  // touched, so that an output is created or truncated only when there is
  // something to convert into it.
  TextInput in = open_input(input_path);
  if (!in.is_open()) {
    report("cannot open", input_path, in.error());
    return FAILURE_STATUS;
  }
  in.unget(in.get());
  if (in.error() != 0) {
    report("cannot read", input_path, in.error());
    return FAILURE_STATUS;
  }
  TextOutput out = create_output(output_path, &in);
  if (out.is_input_file()) {
    report_same_file(input_path, output_path);
    return FAILURE_STATUS;
  }
  if (!out.is_open()) {
    report("cannot create", output_path, out.error());
    return FAILURE_STATUS;
  }

  // Once a write has failed there is no point reading on: an endless input
  // into a full disk would never end.
  in.end_when_failed(out);
  convert_tab_form(in, out);

  int status = 0;
  // A failed read ended the text early: what was converted is kept, but
  // the run is no success.
  int read_error = in.error();
  in.close();
  if (read_error != 0) {
    report("cannot read", input_path, read_error);
    status = FAILURE_STATUS;
  }
  if (out.close() < 0) {
    report("cannot write", output_path, out.error());
    status = FAILURE_STATUS;
  }
  return status;
}

}  // namespace tab2fixed
