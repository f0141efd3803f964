#include "check/check_entry.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "check/check_options.h"
#include "check/check_text.h"
#include "check/report_writer.h"
#include "check/source_tree.h"
#include "convert/shown_path.h"
#include "textio/file_system.h"
#include "textio/text_input.h"

#ifndef TAB2FIXED_VERSION
#define TAB2FIXED_VERSION "unknown"
#endif

namespace tab2fixed {
namespace {

constexpr const char USAGE[] = "usage: tab2fixed-check [OPTION]... FILE|FOLDER...\n";

constexpr const char HELP[] =
    "Reports where converting tab-form Fortran with tab2fixed changes what a\n"
    "fixed-form compiler reads. FILE is read as tab2fixed reads it; - is\n"
    "standard input. A FOLDER is walked in sorted order, without following\n"
    "symbolic links to folders, for the files gfortran reads as fixed form\n"
    "(.f .for .ftn .f77 .fpp, and in upper case). Each finding is a warning\n"
    "and a note on what to do:\n"
    "\n"
    "  FILE:LINE:COLUMN: warning: MESSAGE [CLASS]\n"
    "  FILE:LINE:COLUMN: note: REMEDY\n"
    "\n"
    "Options:\n"
    "  --line-length=N         the build's line length (default 72; none for no\n"
    "                          limit); -ffixed-line-length-N is read the same\n"
    "  -Wno-CLASS, -WCLASS     leave a class out, or take it back in; -Wno-all\n"
    "                          and -Wall do so for every class, in order\n"
    "  --list-classes          print each class with its summary\n"
    "  --no-notes              leave out the notes\n"
    "  --format=gcc|json|sarif the form of the report (default gcc)\n"
    "  --suffix=SUF            check files ending in SUF too in folders\n"
    "                          (repeatable; .SRC and .INC for VMS trees)\n"
    "  --summary               end with one line per class: findings, files\n"
    "  --help, --version       print this help, or the version\n"
    "\n"
    "Exit status: 0 when nothing was found, 1 when something was, 2 when a\n"
    "file could not be read or the command line was wrong.\n"
    "See tab2fixed-check(1).\n";

void complain(const char* what, const char* path, int error) {
  char shown[SHOWN_PATH_SIZE];
  std::fprintf(stderr, "tab2fixed-check: %s '%s': %s\n", what, shown_path(path, shown), error_text(error));
}

// The classes as --list-classes and --help print them.
std::string class_list() {
  std::string list;
  for (const HazardClass& record : hazard_classes()) {
    std::string name(record.name);
    name.resize(22, ' ');
    list += "  " + name + " " + std::string(record.summary) + "\n";
  }
  return list;
}

// One run over the files and folders of the command line.
class CheckRun {
 public:
  explicit CheckRun(const CheckOptions& options)
      : options_(options), writer_(options.format, options.notes, TAB2FIXED_VERSION, stdout) {
    suffixes_ = fixed_form_suffixes();
    suffixes_.insert(suffixes_.end(), options.suffixes.begin(), options.suffixes.end());
  }

  // Checks every argument; returns the exit status.
  int run() {
    writer_.begin();
    for (const std::string& arg : options_.files) check_argument(arg);
    writer_.end();
    if (options_.summary) print_summary();
    return status_;
  }

 private:
  void check_argument(const std::string& arg) {
    if (arg != "-" && is_folder(arg.c_str())) {
      walk_tree(
          arg, suffixes_, [this](const std::string& path) { check_file(path); },
          [this](const std::string& path, int error) {
            complain("cannot read folder", path.c_str(), error);
            worsen(CHECK_TROUBLE);
          });
      return;
    }
    check_file(arg);
  }

  void check_file(const std::string& path) {
    TextInput in = open_input(path == "-" ? "/dev/stdin" : path.c_str());
    if (!in.is_open()) {
      complain("cannot open", path.c_str(), in.error());
      worsen(CHECK_TROUBLE);
      return;
    }
    char shown[SHOWN_PATH_SIZE];
    const std::string name = shown_path(path.c_str(), shown);
    std::array<bool, HAZARD_COUNT> in_file{};
    check_text(in, options_.settings, [&](const Finding& finding) {
      const auto index = static_cast<std::size_t>(finding.hazard);
      if (!options_.enabled[index]) return;
      writer_.write(name, finding);
      ++findings_[index];
      in_file[index] = true;
      worsen(CHECK_FOUND);
    });
    for (std::size_t i = 0; i < HAZARD_COUNT; ++i) files_[i] += in_file[i] ? 1 : 0;
    if (in.error() != 0) {
      complain("cannot read", path.c_str(), in.error());
      worsen(CHECK_TROUBLE);
    }
  }

  // The summary goes to standard output after a gcc report, and to
  // standard error after JSON or SARIF, which must stay one document.
  void print_summary() const {
    std::FILE* out = options_.format == ReportFormat::gcc ? stdout : stderr;
    for (const HazardClass& record : hazard_classes()) {
      const auto index = static_cast<std::size_t>(record.hazard);
      if (!options_.enabled[index]) continue;
      const long long findings = findings_[index], files = files_[index];
      std::fprintf(out, "%.*s: %lld finding%s in %lld file%s\n", static_cast<int>(record.name.size()),
                   record.name.data(), findings, findings == 1 ? "" : "s", files, files == 1 ? "" : "s");
    }
  }

  void worsen(int status) {
    if (status > status_) status_ = status;
  }

  const CheckOptions& options_;
  ReportWriter writer_;
  std::vector<std::string> suffixes_;
  std::array<std::int64_t, HAZARD_COUNT> findings_{};
  std::array<std::int64_t, HAZARD_COUNT> files_{};
  int status_ = CHECK_CLEAN;
};

int print(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  return std::fflush(stdout) == 0 ? CHECK_CLEAN : CHECK_TROUBLE;
}

}  // namespace

int run_check(int argc, const char* const* argv) {
  if (hold_standard_descriptors() < 0) return CHECK_TROUBLE;
  CheckOptions options;
  const std::string problem = parse_check_options(argc, argv, &options);
  if (!problem.empty()) {
    char shown[SHOWN_PATH_SIZE];
    std::fprintf(stderr, "tab2fixed-check: %s\n%sTry 'tab2fixed-check --help' for more information.\n",
                 shown_path(problem.c_str(), shown), USAGE);
    return CHECK_TROUBLE;
  }
  switch (options.action) {
    case CheckOptions::Action::help:
      return print(std::string(USAGE) + HELP + "\nClasses:\n" + class_list());
    case CheckOptions::Action::version:
      return print("tab2fixed-check " TAB2FIXED_VERSION "\n");
    case CheckOptions::Action::list_classes:
      return print(class_list());
    case CheckOptions::Action::check:
      break;
  }
  int status = CheckRun(options).run();
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "tab2fixed-check: cannot write standard output: %s\n", error_text(errno));
    return CHECK_TROUBLE;
  }
  return status;
}

}  // namespace tab2fixed
