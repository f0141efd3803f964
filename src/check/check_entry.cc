#include "check/check_entry.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "check/check_text.h"
#include "convert/entry.h"
#include "convert/shown_path.h"
#include "textio/text_input.h"

#ifndef TAB2FIXED_VERSION
#define TAB2FIXED_VERSION "unknown"
#endif

namespace tab2fixed {
namespace {

constexpr const char USAGE[] = "usage: tab2fixed-check [--help] [--version] FILE...\n";

constexpr const char HELP[] =
    "Reports where converting tab-form Fortran with tab2fixed changes what a\n"
    "fixed-form compiler reads. FILE is read as tab2fixed reads it; - is\n"
    "standard input. Each finding is one line on standard output:\n"
    "\n"
    "  FILE:LINE:COLUMN: warning: MESSAGE [CLASS]\n"
    "\n"
    "LINE and COLUMN are those of the input. The classes:\n"
    "  past-column-72         statement text pushed past column 72\n"
    "  tab-in-text            a TAB inside a character or Hollerith constant changed\n"
    "  blank-dropped-in-text  the blank after a continuation mark dropped from a constant\n"
    "  bang-blank-in-text     a blank before '!' inside a constant changed\n"
    "  letter-mark            a non-digit after the label's TAB made a continuation mark\n"
    "  zero-mark              a 0 after the label's TAB put in column 6\n"
    "\n"
    "Exit status: 0 when nothing was found, 1 when something was, 2 when a\n"
    "file could not be read. See tab2fixed-check(1).\n";

std::string shown(const char* path) {
  char text[SHOWN_PATH_SIZE];
  return shown_path(path, text);
}

void complain(const char* what, const char* path, int error) {
  std::fprintf(stderr, "tab2fixed-check: %s '%s': %s\n", what, shown(path).c_str(), std::strerror(error));
}

// Checks one file; returns its exit status.
int check_file(const char* path) {
  const bool standard_input = std::strcmp(path, "-") == 0;
  TextInput in = open_input(standard_input ? "/dev/stdin" : path);
  if (!in.is_open()) {
    complain("cannot open", path, in.error());
    return CHECK_TROUBLE;
  }
  const std::string name = shown(path);
  std::int64_t found = check_text(in, [&name](const Finding& finding) {
    std::string line = format_finding(name, finding);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
  });
  if (in.error() != 0) {
    complain("cannot read", path, in.error());
    return CHECK_TROUBLE;
  }
  return found > 0 ? CHECK_FOUND : CHECK_CLEAN;
}

}  // namespace

int run_check(int argc, const char* const* argv) {
  if (hold_standard_descriptors() < 0) return CHECK_TROUBLE;
  int first_file = 1;
  for (; first_file < argc; ++first_file) {
    const char* arg = argv[first_file];
    if (std::strcmp(arg, "--") == 0) {
      ++first_file;
      break;
    }
    if (arg[0] != '-' || arg[1] == '\0') break;
    if (std::strcmp(arg, "--help") == 0) {
      std::fputs(USAGE, stdout);
      std::fputs(HELP, stdout);
      return std::fflush(stdout) == 0 ? CHECK_CLEAN : CHECK_TROUBLE;
    }
    if (std::strcmp(arg, "--version") == 0) {
      std::fputs("tab2fixed-check " TAB2FIXED_VERSION "\n", stdout);
      return std::fflush(stdout) == 0 ? CHECK_CLEAN : CHECK_TROUBLE;
    }
    std::fprintf(stderr, "tab2fixed-check: unknown option '%s'\n%s", shown(arg).c_str(), USAGE);
    return CHECK_TROUBLE;
  }
  if (first_file >= argc) {
    std::fprintf(stderr, "tab2fixed-check: no file to check\n%s", USAGE);
    return CHECK_TROUBLE;
  }
  int status = CHECK_CLEAN;
  for (int i = first_file; i < argc; ++i) {
    int file_status = check_file(argv[i]);
    if (file_status > status) status = file_status;
  }
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "tab2fixed-check: cannot write standard output: %s\n", std::strerror(errno));
    return CHECK_TROUBLE;
  }
  return status;
}

}  // namespace tab2fixed
