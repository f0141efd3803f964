#include "convert/entry.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "convert/converter.h"
#include "convert/shown_path.h"
#include "textio/file_system.h"
#include "textio/text_input.h"
#include "textio/text_output.h"

#ifndef TAB2FIXED_VERSION
#define TAB2FIXED_VERSION "unknown"
#endif

namespace tab2fixed {
namespace {

constexpr const char USAGE[] = "usage: tab2fixed INPUT OUTPUT\n";

constexpr const char HELP[] =
    "usage: tab2fixed INPUT OUTPUT\n"
    "       tab2fixed --help | --version\n"
    "\n"
    "Rewrites the tab-form Fortran source in the DOS text file INPUT into\n"
    "fixed columns in OUTPUT: label in columns 1-5, continuation mark in\n"
    "column 6, statement from column 7, TABs expanded on 8-column stops,\n"
    "'!' comments lined up, CR LF line ends. A TAB taken as the continuation\n"
    "mark is written as a SPACE; a line that begins with '#' is a\n"
    "preprocessor line and passes as it stands. Two arguments are always\n"
    "two paths: 'tab2fixed --help out' converts a file named --help.\n"
    "\n"
    "Exit status: 0 when OUTPUT was written, 255 on any failure, with one\n"
    "line on standard error. See tab2fixed(1) and tab2fixed-check(1).\n";

// Prints `text` on standard output; returns 0, or FAILURE_STATUS when it
// cannot be written.
int print(const char* text) {
  std::fputs(text, stdout);
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
  std::fprintf(stderr, "tab2fixed: cannot write standard output: %s\n", error_text(errno));
  return FAILURE_STATUS;
}

void report(const char* what, const char* path, int error) {
  char shown[SHOWN_PATH_SIZE];
  std::fprintf(stderr, "tab2fixed: %s '%s': %s\n", what, shown_path(path, shown), error_text(error));
}

void report_same_file(const char* input_path, const char* output_path) {
  char shown_input[SHOWN_PATH_SIZE], shown_output[SHOWN_PATH_SIZE];
  std::fprintf(stderr, "tab2fixed: '%s' and '%s' are the same file\n", shown_path(input_path, shown_input),
               shown_path(output_path, shown_output));
}

}  // namespace

int run(int argc, const char* const* argv) {
  // With 0, 1 or 2 closed, a file opened now would take its number, and a
  // message meant for standard error could land in the output.
  if (hold_standard_descriptors() < 0) {
    report("cannot open", "/dev/null", errno);
    return FAILURE_STATUS;
  }
  // Two arguments are always two paths, whatever they look like.
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) return print(HELP);
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) return print("tab2fixed " TAB2FIXED_VERSION "\n");
  if (argc != 3) {
    std::fprintf(stderr, "%sTry 'tab2fixed --help' for more information.\n", USAGE);
    return FAILURE_STATUS;
  }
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
  TextOutput out = create_output(output_path, &in.identity());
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
  in.end_when_failed(out.write_error());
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
