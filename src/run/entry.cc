#include "run/entry.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include "cli/messages.h"
#include "convert/converter.h"
#include "convert/fixed_form_suffixes.h"
#include "convert/pieces.h"
#include "run/run_options.h"
#include "run/tree_conversion.h"
#include "textio/file_system.h"
#include "textio/process.h"
#include "textio/text_input.h"
#include "textio/text_output.h"

namespace tab2fixed {
namespace {

constexpr const char USAGE[] =
    "usage: tab2fixed [OPTION]... INPUT OUTPUT\n"
    "       tab2fixed --in-place [OPTION]... FILE|FOLDER...\n"
    "       tab2fixed --to=DEST [OPTION]... FILE|FOLDER...\n"
    "       tab2fixed --check|--diff [OPTION]... FILE|FOLDER...\n";

constexpr const char HELP[] =
    "usage: tab2fixed [OPTION]... INPUT OUTPUT\n"
    "       tab2fixed --in-place [OPTION]... FILE|FOLDER...\n"
    "       tab2fixed --to=DEST [OPTION]... FILE|FOLDER...\n"
    "       tab2fixed --check|--diff [OPTION]... FILE|FOLDER...\n"
    "\n"
    "Rewrites the tab-form Fortran source in the DOS text file INPUT into\n"
    "fixed columns in OUTPUT: label in columns 1-5, continuation mark in\n"
    "column 6, statement from column 7, TABs expanded on 8-column stops,\n"
    "'!' comments lined up, CR LF line ends. A TAB taken as the continuation\n"
    "mark is written as a SPACE; a line that begins with '#' is a\n"
    "preprocessor line and passes as it stands. An INPUT of - is standard\n"
    "input, an OUTPUT of - standard output.\n"
    "\n"
    "Options (wherever they stand; -- ends them):\n"
    "  --line-length=N, --line-length N\n"
    "                     the line length of the build that reads OUTPUT\n"
    "                     (default 72; none for no limit); gfortran's\n"
    "                     -ffixed-line-length-N, -ffixed-line-length-none\n"
    "                     and -ffixed-line-length=N are read the same\n"
    "  --lf               end lines with LF alone, not CR LF\n"

    "  --help, --version  print this help, or the version\n"
    "\n"
    "A statement that tab form, counting a TAB as one column, keeps within\n"
    "the line length and that expanded TABs would push past it is fitted:\n"
    "each TAB of its text before the first '!' is written as one SPACE, so\n"
    "a fixed-form compiler still reads all of it.\n"
    "\n"
    ;

// The help after the options of one file: how a large one is converted,
// its figures the conversion's own.
std::string pieces_help() {
  char text[256];
  std::snprintf(text, sizeof text,
                "An INPUT that is a regular file of %llu MiB or more is converted in pieces\n"
                "on -j N threads (at most %u; by default one per processor, at most %u),\n"
                "giving the same bytes as one thread; -j 1 converts it on one.\n"
                "\n",
                static_cast<unsigned long long>(LEAST_INPUT_IN_PIECES >> 20), MOST_THREADS, MOST_USEFUL_THREADS);
  return text;
}

// The help of the runs over many files, before and after the suffixes.
constexpr const char HELP_OF_MANY[] =
    "Many files at once: each FILE, whatever its name, and in each FOLDER,\n"
    "walked in sorted order without following links to folders, each file\n"
    "ending in ";
constexpr const char HELP_OF_MANY_AFTER_SUFFIXES[] =
    " (any case) or a --suffix:\n"
    "  -i, --in-place     convert each file where it is: written beside it and\n"
    "                     renamed over it once whole, keeping its mode, owner\n"
    "                     and group; a link is followed and stays a link (in a\n"
    "                     FOLDER, only to a file within it); a file of several\n"
    "                     hard links, which that would split, is refused; a\n"
    "                     file its conversion would not change is left alone\n"
    "  --to=DEST          write the conversions under DEST, each in its place\n"
    "                     relative to its FOLDER, with its mode and times\n"
    "  --check            write nothing; name on standard output each file whose\n"
    "                     conversion is not byte for byte the file, one a line\n"
    "  --diff             write nothing; print the unified diff from each such\n"
    "                     file to its conversion (patch -p1 applies it)\n"
    "  --copy-others      with --to: copy every other file, link and folder too,\n"
    "                     hard links as hard links, so DEST is the whole tree\n"
    "  --keep-date        with --in-place: keep each file's times\n"
    "  --follow-links     convert what a link in a FOLDER names even outside it\n"
    "  --suffix=SUF       convert files ending in SUF too (any case, the dot\n"
    "                     optional; repeatable: --suffix=SRC --suffix=INC)\n"
    "  -j N, --jobs=N     convert N files at once (default: one per processor,\n"
    "                     at most ";
// The help after the default thread count of a tree.
constexpr const char HELP_OF_MANY_AFTER_THREADS[] =
    ")\n"
    "  --verbose          say on standard output what became of each file\n"
    "A file with text after the Ctrl-Z that ends it, or with NULs in its text\n"
    "(a binary file), is left as it is and counted as failed.\n"
    "Each file that fails is named on standard error and the others go on;\n"
    "after a FOLDER a count ends standard error.\n"
    "\n"
    "Exit status: 0 when OUTPUT was written, or every file converted or\n"
    "left as already converted; with --check or --diff, 0 when no file would\n"
    "change and 1 when one would; 255 on any failure, each named on standard\n"
    "error. See tab2fixed(1) and tab2fixed-check(1).\n";

// An option as it was given, shown as a message shows a path: its word,
// and the next word when that was its value.
std::string as_given(const char* word, const char* value) {
  std::string text = ShownPath(word).c_str();
  if (value != nullptr) (text += ' ') += ShownPath(value).c_str();
  return text;
}

// The file layer's name for what "-" names.
const char* file_name(const char* operand, const char* standard_stream) {
  return operand[0] == '-' && operand[1] == '\0' ? standard_stream : operand;
}

// Says that the operand `path` of the two-path form failed: when it is a
// folder, the message names the modes that take folders.
void complain_about_operand(const char* what, const char* path, int error) {
  if (error != EISDIR) return complain_about(PROGRAM, what, path, error);
  complain(PROGRAM, "%s '%s': %s (--to=DEST or --in-place converts folders)", what, ShownPath(path).c_str(),
           error_text(error));
}

// Converts `input_path` into `output_path` as `options` say; returns the
// exit status. Messages name the operands as given.
int convert(const char* input_operand, const char* output_operand, const RunOptions& options) {
  const char* input_path = file_name(input_operand, "/dev/stdin");
  const char* output_path = file_name(output_operand, "/dev/stdout");

  // A closed standard stream is no empty file to read nor a sink to write:
  // it fails as cat fails on it, before any file is touched.
  if (input_path != input_operand && standard_descriptor_was_closed(0)) {
    complain_about(PROGRAM, "cannot read", input_operand, EBADF);
    return FAILURE_STATUS;
  }
  if (output_path != output_operand && standard_descriptor_was_closed(1)) {
    complain_about(PROGRAM, "cannot write", output_operand, EBADF);
    return FAILURE_STATUS;
  }

  // The input is opened and its first block read before the output is
  // touched, so that an output is created or truncated only when there is
  // something to convert into it.
  TextInput in = open_input(input_path);
  if (!in.is_open()) {
    complain_about_operand("cannot open", input_operand, in.error());
    return FAILURE_STATUS;
  }
  in.unget(in.get());
  if (in.error() != 0) {
    complain_about(PROGRAM, "cannot read", input_operand, in.error());
    return FAILURE_STATUS;
  }
  TextOutput out = create_output(output_path, &in.identity(), TEXT_BUFFER_SIZE, options.line_end);
  if (out.is_input_file()) {
    complain(PROGRAM, "'%s' and '%s' are the same file", ShownPath(input_operand).c_str(),
             ShownPath(output_operand).c_str());
    return FAILURE_STATUS;
  }
  if (!out.is_open()) {
    complain_about_operand("cannot create", output_operand, out.error());
    return FAILURE_STATUS;
  }

  // A large file is converted in pieces on several threads, when they can
  // be had; anything else here. Once a write has failed there is no point
  // reading on: an endless input into a full disk would never end.
  bool in_pieces = false;
  if (converts_in_pieces(in.identity())) {
    const unsigned threads = options.threads != 0 ? options.threads : default_thread_count();
    in_pieces = threads > 1 && convert_in_pieces(in, out, options.conversion, PieceSettings{.threads = threads});
  }
  if (!in_pieces) {
    in.end_when_failed(out.write_error());
    convert_tab_form(in, out, options.conversion);
  }

  int status = 0;
  // A failed read ended the text early: what was converted is kept, but
  // the run is no success.
  int read_error = in.error();
  in.close();
  if (read_error != 0) {
    complain_about(PROGRAM, "cannot read", input_operand, read_error);
    status = FAILURE_STATUS;
  }
  if (out.close() < 0) {
    complain_about(PROGRAM, "cannot write", output_operand, out.error());
    status = FAILURE_STATUS;
  }
  return status;
}

// The options that only a run over many files takes, if any is given: the
// first one's name, for the message that refuses it.
const char* tree_option_given(const RunOptions& options) {
  if (options.copy_others) return "--copy-others";
  if (options.keep_date) return "--keep-date";
  if (options.verbose) return "--verbose";
  if (options.follow_links) return "--follow-links";
  if (options.suffix_count > 0) return "--suffix";
  return nullptr;
}

// Converts the files and folders named by the operands in place or into
// the folder of --to, or reports what that would change (--check,
// --diff), as `options` say; returns the exit status, and the signal that
// interrupted the run.
TreeResult convert_many(const RunOptions& options) {
  TreeOptions tree;
  switch (options.tree) {
    case RunOptions::Tree::to_folder:
      tree.mode = TreeOptions::Mode::to_folder;
      break;
    case RunOptions::Tree::check:
      tree.mode = TreeOptions::Mode::check;
      break;
    case RunOptions::Tree::diff:
      tree.mode = TreeOptions::Mode::diff;
      break;
    default:
      tree.mode = TreeOptions::Mode::in_place;
      break;
  }
  if (options.destination != nullptr) tree.destination = options.destination;
  tree.copy_others = options.copy_others;
  tree.keep_date = options.keep_date;
  tree.verbose = options.verbose;
  tree.follow_links = options.follow_links;
  tree.threads = options.threads;
  tree.conversion = options.conversion;
  tree.line_end = options.line_end;
  for (int i = 0; i < options.suffix_count; ++i) tree.suffixes.add(options.suffixes[i]);
  std::vector<std::string> paths(options.operands, options.operands + options.operand_count);
  return convert_tree(tree, paths);
}

// What is wrong with the count of operands for the mode of `options`, as
// coreutils say it ("missing operand", "extra operand"), or nothing.
std::string operand_problem(const RunOptions& options) {
  const int count = options.operand_count;
  if (options.tree != RunOptions::Tree::none) return count == 0 ? "missing FILE or FOLDER" : "";
  if (count == 0) return "missing INPUT and OUTPUT";
  if (count == 1) return "missing OUTPUT after '" + std::string(ShownPath(options.operands[0]).c_str()) + "'";
  if (count > 2) return "extra operand '" + std::string(ShownPath(options.operands[2]).c_str()) + "'";
  return "";
}

}  // namespace

int run(int argc, const char* const* argv) {
  if (hold_standard_streams(PROGRAM) < 0) return FAILURE_STATUS;
  RunOptions options;
  const OptionProblem problem = parse_run_options(argc, argv, &options);
  if (problem.error != 0) {
    complain(PROGRAM, "cannot read the command line: %s", error_text(problem.error));
    return FAILURE_STATUS;
  }
  if (problem.other != nullptr) {
    complain(PROGRAM, "'%s' and '%s' cannot both hold", as_given(problem.other, problem.other_value).c_str(),
             as_given(problem.word, problem.word_value).c_str());
    complain_of_usage(PROGRAM, USAGE);
    return FAILURE_STATUS;
  }
  if (problem.sentence[0] != '\0') {
    complain(PROGRAM, "%s '%s'", problem.sentence, ShownPath(problem.word).c_str());
    complain_of_usage(PROGRAM, USAGE);
    return FAILURE_STATUS;
  }
  switch (options.action) {
    case RunOptions::Action::help:
      return print_checked(PROGRAM, std::string(HELP) + pieces_help() + HELP_OF_MANY + fixed_form_suffix_list() +
                                        HELP_OF_MANY_AFTER_SUFFIXES + std::to_string(DEFAULT_TREE_THREADS) +
                                        HELP_OF_MANY_AFTER_THREADS) == 0
                 ? 0
                 : FAILURE_STATUS;
    case RunOptions::Action::version:
      return print_version(PROGRAM) == 0 ? 0 : FAILURE_STATUS;
    case RunOptions::Action::convert:
      break;
  }
  // The options of a run over many files go with its mode, and that
  // mode with one operand or more.
  const char* stray = tree_option_given(options);
  if (options.tree == RunOptions::Tree::none && stray != nullptr) {
    complain(PROGRAM, "%s goes with --in-place or --to=DEST", stray);
    complain_of_usage(PROGRAM, USAGE);
    return FAILURE_STATUS;
  }
  if ((options.copy_others && options.tree != RunOptions::Tree::to_folder) ||
      (options.keep_date && options.tree != RunOptions::Tree::in_place)) {
    complain(PROGRAM, options.copy_others ? "--copy-others goes with --to=DEST"
                                          : "--keep-date goes with --in-place (--to keeps every time)");
    complain_of_usage(PROGRAM, USAGE);
    return FAILURE_STATUS;
  }
  if (const std::string missing = operand_problem(options); !missing.empty()) {
    complain_of_usage(PROGRAM, USAGE, missing.c_str());
    return FAILURE_STATUS;
  }
  const bool read_only = options.tree == RunOptions::Tree::check || options.tree == RunOptions::Tree::diff;
  if (read_only && options.verbose) {
    complain(PROGRAM, "--verbose goes with --in-place or --to=DEST");
    complain_of_usage(PROGRAM, USAGE);
    return FAILURE_STATUS;
  }
  const TreeResult result = options.tree != RunOptions::Tree::none
                                ? convert_many(options)
                                : TreeResult{convert(options.operands[0], options.operands[1], options), 0};
  // Nothing is printed on standard output but through a held descriptor;
  // its stream is tested all the same, as every program of the two is.
  if (finish_standard_output(PROGRAM) < 0) return FAILURE_STATUS;
  // An interrupted run ends as the signal would have ended it.
  if (result.signal != 0) end_by_signal(result.signal);
  return result.status;
}

}  // namespace tab2fixed
