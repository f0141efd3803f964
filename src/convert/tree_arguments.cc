/*
 * Reads the command line in one pass that fills the options and the list of paths, then checks the
 * rules that span several options. Those checks wait until the loop ends because options may come
 * in any order. The first problem ends the parse with its sentence, so options and paths may then
 * be partly filled.
 */
#include "convert/tree_arguments.h"

#include <charconv>
#include <string_view>

namespace tab2fixed {

bool asks_for_tree(const char* argument) {
  const std::string_view arg = argument;
  return arg == "--in-place" || arg == "-i" || arg.starts_with("--to=");
}

std::string parse_tree_arguments(int argc, const char* const* argv, TreeOptions* options,
                                 std::vector<std::string>* paths) {
  bool in_place = false, to_folder = false, options_end = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // A lone "-" counts as a path, and after "--" so does a word that begins with a dash.
    if (options_end || !arg.starts_with('-') || arg == "-") {
      paths->emplace_back(arg);
    } else if (arg == "--") {
      options_end = true;
    } else if (arg == "--in-place" || arg == "-i") {
      in_place = true;
    } else if (arg.starts_with("--to=")) {
      to_folder = true;
      options->destination = arg.substr(5);
      if (options->destination.empty()) return "--to needs a folder";
    } else if (arg == "--copy-others") {
      options->copy_others = true;
    } else if (arg == "--keep-date") {
      options->keep_date = true;
    } else if (arg == "--verbose") {
      options->verbose = true;
    } else if (arg.starts_with("--suffix=")) {
      if (!options->suffixes.add(arg.substr(9))) return "a suffix must not be empty: '" + std::string(arg) + "'";
    } else if (arg == "-j" || arg.starts_with("--jobs=") || (arg.starts_with("-j") && arg.size() > 2)) {
      // "-j" alone takes the next word and moves i past it; as the last word it gets an empty
      // value, refused below.
      std::string_view value = arg == "-j" ? (i + 1 < argc ? std::string_view(argv[++i]) : std::string_view())
                               : arg.starts_with("--jobs=") ? arg.substr(7)
                                                            : arg.substr(2);
      unsigned jobs = 0;
      auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), jobs);
      // from_chars stops at the first non-digit, so "4x" yields 4 but leaves end short of the
      // value's end; a number too large for unsigned sets error.
      if (error != std::errc() || end != value.data() + value.size() || jobs < 1 || jobs > 1024) {
        return "the number of threads must be a number from 1 to 1024: '" + std::string(value) + "'";
      }
      options->threads = jobs;
    } else {
      return "unknown option '" + std::string(arg) + "'";
    }
  }
  // Equal flags mean that neither mode was given, or both.
  if (in_place == to_folder) return "give one of --in-place and --to=DEST";
  options->mode = in_place ? TreeOptions::Mode::in_place : TreeOptions::Mode::to_folder;
  if (options->copy_others && !to_folder) return "--copy-others goes with --to=DEST";
  if (options->keep_date && !in_place) return "--keep-date goes with --in-place (--to keeps every time)";
  if (paths->empty()) return "no file or folder to convert";
  return "";
}

}  // namespace tab2fixed
