/*
 * Runs a check from the command line to its exit status. run_check readies the standard streams,
 * parses the options, and then either prints a text such as the help or hands the options to a
 * CheckRun. That object goes through the arguments, sends each file through check_text and passes
 * the findings of enabled classes to one ReportWriter, whose begin() and end() enclose the whole
 * run. Meanwhile it keeps counts per class and a status that can only rise. Standard output is
 * finished last, and a failure there overrides the status.
 */
#include "check/check_entry.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "check/check_options.h"
#include "check/check_text.h"
#include "check/report_writer.h"
#include "check/source_lines.h"
#include "cli/messages.h"
#include "cli/version.h"
#include "convert/fixed_form_suffixes.h"
#include "textio/file_system.h"
#include "textio/source_tree.h"
#include "textio/text_input.h"

namespace tab2fixed {
namespace {

constexpr const char PROGRAM[] = "tab2fixed-check";

constexpr const char USAGE[] = "usage: tab2fixed-check [OPTION]... FILE|FOLDER...\n";

// Ends inside an open parenthesis: run_check puts fixed_form_suffix_list() between this text and
// HELP_AFTER_SUFFIXES, which closes it. The three must be edited together.
constexpr const char HELP[] =
    "Reports where converting tab-form Fortran with tab2fixed changes what a\n"
    "fixed-form compiler reads. FILE is read as tab2fixed reads it; - is\n"
    "standard input. A FOLDER is walked in sorted order, without following\n"
    "symbolic links to folders, for the files gfortran reads as fixed form\n"
    "(";
// The help after the list of suffixes.
constexpr const char HELP_AFTER_SUFFIXES[] =
    ", in any case); a FOLDER that holds none is an\n"
    "error. Each finding is a warning and a note on what to do:\n"
    "\n"
    "  FILE:LINE:COLUMN: warning: MESSAGE [CLASS]\n"
    "  FILE:LINE:COLUMN: note: REMEDY\n"
    "\n"
    "On a terminal the line follows each warning, with a caret under COLUMN.\n"
    "\n"
    "Options:\n"
    "  --line-length=N, --line-length N\n"
    "                          the build's line length (default 72; none for no\n"
    "                          limit); gfortran's -ffixed-line-length-N, -none\n"
    "                          and =N are read the same\n"
    "  -Wno-CLASS, -WCLASS     leave a class out, or take it back in; -Wno-all\n"
    "                          and -Wall do so for every class, in order\n"
    "  --list-classes          print each class with its summary\n"
    "  --no-notes              leave out the notes\n"
    "  --format=gcc|json|sarif the form of the report (default gcc)\n"
    "  --column-unit=display|byte\n"
    "                          count columns as the screen shows them, a TAB up\n"
    "                          to the next multiple of 8 (the default), or in\n"
    "                          bytes\n"
    "  --color=auto|always|never\n"
    "                          colour the gcc form (auto: on a terminal, unless\n"
    "                          NO_COLOR is set)\n"
    "  --suffix=SUF            check files ending in SUF too in folders, in\n"
    "                          any case, the dot optional (repeatable; .SRC\n"
    "                          and .INC for VMS trees)\n"
    "  --summary               end with the number of files checked, then one\n"
    "                          line per class: findings, files\n"
    "  --strict-options        refuse the compiler's flags, which are otherwise\n"
    "                          passed over so that a build can run\n"
    "                          'tab2fixed-check $(FFLAGS) src': -std=..., -f...,\n"
    "                          -m..., -W... naming no class, -I, -D, -U, -J (DIR\n"
    "                          joined or next), -isystem DIR, -O..., -g..., -w,\n"
    "                          -pedantic[-errors], -cpp, -nocpp, -pthread\n"
    "  GCC's own spellings are read as the check's options, strict or not:\n"
    "  -fdiagnostics-column-unit=, -fdiagnostics-color[=WHEN],\n"
    "  -fno-diagnostics-color, -ffixed-line-length-N|none|0 and\n"
    "  -fd-lines-as-comments; -fd-lines-as-code and -ffree-form are refused,\n"
    "  since the conversion reads D lines as comments and tab form as fixed form\n"
    "  --help, --version       print this help, or the version\n"
    "\n"
    "After a FOLDER, standard error ends with the count of files checked and\n"
    "of those that could not be read.\n"
    "\n"
    "Exit status: 0 when nothing was found, 1 when something was, 2 when a\n"
    "file could not be read, a FOLDER held no file to check, or the command\n"
    "line was wrong.\n"
    "See tab2fixed-check(1).\n";

// The classes as --list-classes and --help print them.
std::string class_list() {
  std::string list;
  for (const HazardClass& record : hazard_classes()) {
    std::string name(record.name);
    // Pads the name to 22 characters so that the summaries line up: a name of 11 gets 11 blanks. A
    // name longer than 22 would be cut here.
    name.resize(22, ' ');
    list += "  " + name + " " + std::string(record.summary) + "\n";
  }
  return list;
}

// True when NO_COLOR asks for no colour: set, and not empty.
bool colour_refused() {
  const char* no_colour = std::getenv("NO_COLOR");
  return no_colour != nullptr && no_colour[0] != '\0';
}

// The layout of the report for `options`, printed on standard output.
ReportStyle report_style(const CheckOptions& options) {
  // Colour is decided for the gcc form only; in the other forms style.colour keeps its default.
  ReportStyle style;
  style.notes = options.notes;
  style.unit = options.settings.unit;
  const char* term = std::getenv("TERM");
  const bool dumb = term != nullptr && std::strcmp(term, "dumb") == 0;
  if (options.format == ReportFormat::gcc) {
    switch (options.colour) {
      case CheckOptions::Colour::always:
        style.colour = true;
        // The result is not looked at: colour that was asked for outright stays on whatever this
        // call returns, and even when the output is no terminal.
        enable_terminal_colours(1);
        break;
      case CheckOptions::Colour::automatic:
        // The order matters: the terminal is switched to colours only after the other three
        // conditions hold, so output to a pipe or a dumb terminal leaves it untouched.
        style.colour = is_terminal(1) && !dumb && !colour_refused() && enable_terminal_colours(1);
        break;
      case CheckOptions::Colour::never:
        break;
    }
  }
  style.windows_paths = paths_have_drives();
  if (options.format == ReportFormat::sarif) style.current_directory = current_directory();
  return style;
}

// One run over the files and folders of the command line.
class CheckRun {
 public:
  // Keeps a reference to the options, so they must outlive the run. report_style is called while
  // writer_ is built, which means terminal colours are already set up before begin() writes
  // anything.
  explicit CheckRun(const CheckOptions& options)
      : options_(options),
        writer_(options.format, report_style(options), VERSION, stdout),
        // A reader at a terminal sees each warning's line, as compilers show it.
        source_lines_(options.format == ReportFormat::gcc && is_terminal(1)) {
    // These add to FIXED_FORM_SUFFIXES, with which suffixes_ starts; they do not replace it.
    for (const std::string& suffix : options.suffixes) suffixes_.add(suffix);
  }

  // Checks every argument; returns the exit status.
  int run() {
    writer_.begin();
    // Once standard output fails there is no one to tell what is found.
    for (const std::string& arg : options_.files) {
      if (writer_.error() != 0) break;
      check_argument(arg);
    }
    // Reached after an early break too, so begin() is matched by end() on each path. The summary
    // has to wait for it, as it follows the finished report on standard output.
    writer_.end();
    if (options_.summary) print_summary();
    if (walked_) {
      complain(PROGRAM, "%lld file%s checked, %lld failed", checked_, checked_ == 1 ? "" : "s", failed_);
    }
    return status_;
  }

  // The errno of the report's first failed write, or 0.
  int write_error() const { return writer_.error(); }

 private:
  // Takes "-" as standard input before asking about folders, so a folder of that name has to be
  // given as "./-". A named file is checked whatever its suffix; suffixes_ selects only within
  // folders.
  void check_argument(const std::string& arg) {
    if (arg != "-" && is_directory(arg.c_str())) {
      walked_ = true;
      bool any = false;
      walk_tree(
          arg, suffixes_,
          [&](const TreeEntry& entry) {
            if (!entry.chosen) return;
            // Set before the file is opened: a folder whose only source cannot be read is reported
            // for that failure, not as holding no sources.
            any = true;
            check_file(entry.path);
          },
          [this](const std::string& path, int error) { fail(path, "cannot read", error); });
      // A folder of sources under other names would otherwise pass as clean.
      if (!any) {
        const std::string message =
            "no fixed-form sources under '" + std::string(ShownPath(arg.c_str()).c_str()) + "' (VMS trees: --suffix=.SRC)";
        complain(PROGRAM, "%s", message.c_str());
        writer_.fail(arg, message);
        worsen(CHECK_TROUBLE);
      }
      return;
    }
    check_file(arg);
  }

  // Checks one file and counts it once, either in checked_ or in failed_.
  void check_file(const std::string& path) {
    const char* opened = path == "-" ? "/dev/stdin" : path.c_str();
    if (path == "-" && standard_descriptor_was_closed(0)) {
      fail(path, "cannot read", EBADF);
      ++failed_;
      return;
    }
    TextInput in = open_input(opened);
    if (!in.is_open()) {
      fail(path, "cannot open", in.error());
      ++failed_;
      return;
    }
    // Two forms of the path travel with each finding: the one ShownPath makes for display, and the
    // path as given.
    const std::string name = ShownPath(path.c_str()).c_str();
    const ReportedFile file{name, path};
    std::optional<SourceLines> lines;
    // A separate reader of the same input, made only when source lines are shown. It is given the
    // identity of the open input along with the path. Without it the writer receives a null line.
    if (source_lines_) lines.emplace(opened, in.identity());
    std::array<bool, HAZARD_COUNT> in_file{};
    // Called during the conversion, once per finding. A finding of a disabled class is dropped
    // before it is written or counted, so it cannot turn the exit status into 1 either.
    check_text(in, options_.settings, [&](const Finding& finding) {
      const auto index = static_cast<std::size_t>(finding.hazard);
      if (!options_.enabled[index]) return;
      writer_.write(file, finding, lines ? lines->line(finding.line) : nullptr);
      ++findings_[index];
      in_file[index] = true;
      worsen(CHECK_FOUND);
    });
    // Counts the file once per class, however many findings it had: three findings of one class in
    // this file add 3 to findings_ but 1 to files_.
    for (std::size_t i = 0; i < HAZARD_COUNT; ++i) files_[i] += in_file[i] ? 1 : 0;
    // A read error shows only after the text has been gone through. Findings from before it are
    // already written and stay in the class counts, while the file itself counts as failed.
    if (in.error() != 0) {
      fail(path, "cannot read", in.error());
      ++failed_;
    } else {
      ++checked_;
    }
  }

  // The summary goes to standard output after a gcc report, and to
  // standard error after JSON or SARIF, which must stay one document.
  void print_summary() const {
    std::FILE* out = options_.format == ReportFormat::gcc ? stdout : stderr;
    std::fprintf(out, "%lld file%s checked\n", checked_, checked_ == 1 ? "" : "s");
    for (const HazardClass& record : hazard_classes()) {
      const auto index = static_cast<std::size_t>(record.hazard);
      // Disabled classes are left out, but an enabled class without findings still gets its line,
      // with 0 findings in 0 files.
      if (!options_.enabled[index]) continue;
      const long long findings = findings_[index], files = files_[index];
      // The name is a view with a length and need not end in a NUL, hence the precision.
      std::fprintf(out, "%.*s: %lld finding%s in %lld file%s\n", static_cast<int>(record.name.size()),
                   record.name.data(), findings, findings == 1 ? "" : "s", files, files == 1 ? "" : "s");
    }
  }

  // Says on standard error, and records in the report, that `what` failed
  // on `path` for the reason `error`.
  void fail(const std::string& path, const char* what, int error) {
    // Leaves failed_ to the callers, because the error may concern a folder rather than a file.
    complain_about(PROGRAM, what, path.c_str(), error);
    writer_.fail(path, std::string(what) + " '" + ShownPath(path.c_str()).c_str() + "': " + error_text(error));
    worsen(CHECK_TROUBLE);
  }

  // Keeps the worst status seen, relying on CHECK_CLEAN < CHECK_FOUND < CHECK_TROUBLE. After an
  // unreadable file has set 2, a finding in the next file leaves it at 2.
  void worsen(int status) {
    if (status > status_) status_ = status;
  }

  const CheckOptions& options_;
  ReportWriter writer_;
  const bool source_lines_;
  SuffixSet suffixes_{FIXED_FORM_SUFFIXES};
  bool walked_ = false;
  long long checked_ = 0;
  long long failed_ = 0;
  // Both arrays are indexed by the value of Hazard, as is options_.enabled.
  std::array<std::int64_t, HAZARD_COUNT> findings_{};
  std::array<std::int64_t, HAZARD_COUNT> files_{};
  int status_ = CHECK_CLEAN;
};

int print(const std::string& text) { return print_checked(PROGRAM, text) == 0 ? CHECK_CLEAN : CHECK_TROUBLE; }

}  // namespace

int run_check(int argc, const char* const* argv) {
  // Comes before any file is opened: the system hands out the lowest free descriptor, so with
  // descriptor 1 closed an opened file could take the report's place.
  if (hold_standard_streams(PROGRAM) < 0) return CHECK_TROUBLE;
  // The report is text: on Windows its lines end in CR LF.
  if (use_text_line_ends(1) < 0 || use_text_line_ends(2) < 0) {
    complain(PROGRAM, "cannot set the line ends of standard output: %s", error_text(errno));
    return CHECK_TROUBLE;
  }
  CheckOptions options;
  const std::string problem = parse_check_options(argc, argv, &options);
  if (!problem.empty()) {
    complain_of_usage(PROGRAM, USAGE, problem.c_str());
    return CHECK_TROUBLE;
  }
  // The three printing actions return here, before the test for a closed standard output below;
  // their own print calls report failure through the status.
  switch (options.action) {
    case CheckOptions::Action::help:
      return print(std::string(USAGE) + HELP + fixed_form_suffix_list() + HELP_AFTER_SUFFIXES + "\nClasses:\n" +
                   class_list());
    case CheckOptions::Action::version:
      return print_version(PROGRAM) == 0 ? CHECK_CLEAN : CHECK_TROUBLE;
    case CheckOptions::Action::list_classes:
      return print(class_list());
    case CheckOptions::Action::check:
      break;
  }
  // A report to a closed standard output would be lost: that is a failure,
  // said before any file is read.
  if (standard_descriptor_was_closed(1)) {
    complain(PROGRAM, "cannot write standard output: %s", error_text(EBADF));
    return CHECK_TROUBLE;
  }
  CheckRun check(options);
  const int status = check.run();
  // Must follow run(), which writes the last of the output. The errno of the report's first failed
  // write is passed on, and a failure yields 2 even where the run found nothing.
  if (finish_standard_output(PROGRAM, check.write_error()) < 0) return CHECK_TROUBLE;
  return status;
}

}  // namespace tab2fixed
