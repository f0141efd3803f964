#include "convert/entry.h"

#include <cstdio>
#include <cstring>

#include "convert/converter.h"
#include "textio/text_input.h"
#include "textio/text_output.h"

namespace tab2fixed {
namespace {

void report(const char* what, const char* path, int error) {
  std::fprintf(stderr, "tab2fixed: %s '%s': %s\n", what, path, std::strerror(error));
}

}  // namespace

int run(int argc, const char* const* argv) {
  if (argc != 3) return 0;
  const char* input_path = argv[1];
  const char* output_path = argv[2];

  // The input is opened first, so that an output is created or truncated
  // only when there is something to convert into it.
  TextInput in = open_input(input_path);
  if (!in.is_open()) {
    report("cannot open", input_path, in.error());
    return FAILURE_STATUS;
  }
  TextOutput out = create_output(output_path, &in);
  if (out.is_input_file()) {
    std::fprintf(stderr, "tab2fixed: '%s' and '%s' are the same file\n", input_path, output_path);
    return FAILURE_STATUS;
  }
  if (!out.is_open()) {
    report("cannot create", output_path, out.error());
    return FAILURE_STATUS;
  }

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
