// Many files converted in one run: in place, or into a separate tree.
#pragma once

#include <string>
#include <vector>

#include "convert/conversion_options.h"
#include "convert/fixed_form_suffixes.h"
#include "textio/source_tree.h"
#include "textio/text_output.h"

namespace tab2fixed {

struct TreeOptions {
  // check and diff plan as in_place does and write nothing: they name, or
  // show the diff of, each file that in_place would change.
  enum class Mode { in_place, to_folder, check, diff };
  Mode mode = Mode::in_place;
  std::string destination;   // the folder of Mode::to_folder
  bool copy_others = false;  // to_folder: copy what is not converted too
  bool keep_date = false;    // in_place: keep the times of each file
  bool verbose = false;      // say on standard output what became of each file
  bool follow_links = false; // convert what a link found in a folder names, even outside that folder
  unsigned threads = 0;      // files converted at once; 0 for a few, at most one per processor
  SuffixSet suffixes{FIXED_FORM_SUFFIXES};  // what chooses files in a folder
  ConversionOptions conversion;
  LineEnd line_end = LineEnd::crlf;
};

// Threads for a tree unless -j says, and never more than the processors:
// on a disk the threads of --in-place overlap the syncs of their batches,
// and going from 4 to 8 still took a fifth off the time; the 7 threads
// more of a 15-processor machine took off as much again, each paying
// less while the locks of the folders they rename in are shared by more.
inline constexpr unsigned DEFAULT_TREE_THREADS = 8;

// How a run over many files ended: its exit status, and the signal that
// interrupted it (0 for none), for the caller to end by once it has
// finished standard output.
struct TreeResult {
  int status = 0;
  int signal = 0;
};

// Converts each FILE of `paths`, whatever its name, and each chosen file
// under each FOLDER of `paths`, as `options` say: the folders are walked,
// the jobs planned from what the walk found (see plan_tree()), then done
// on up to `threads` threads and reported in the order of the plan. Names
// each file that fails on standard error with its reason and goes on;
// after a FOLDER, ends with the counts on standard error. Returns 0 when
// every file was converted, copied or left as already converted, else
// FAILURE_STATUS; and the signal that interrupted the run, if one did.
// Mode::check and Mode::diff write no file and print no counts: they print
// on standard output, in the plan's order, the path (one a line) or the
// unified diff of each file that in_place would change, and fail as
// in_place would for the same files; they return FAILURE_STATUS when any
// failed, else 1 when any would change, else 0.
//
// A file is already converted when its conversion gives its own bytes; in
// place it is then not touched at all. A file whose conversion would drop
// text (text after the Ctrl-Z that ends it, or NUL bytes that are not
// padding) is left as it is and fails. In place, a file is written beside
// itself under a pending name and renamed over itself only once a batch
// of such files is written and synced, and only if it is still the file
// read; its mode, owner, group and extended attributes are kept, so a
// failure or a killed run leaves it whole or converted. A link found in a
// walk is followed only to a file within that walk's folder (any file
// with --follow-links); a file of several hard links is refused in place,
// since a rename would split them. Every file is opened through the
// descriptors of the folders the walk went through, never through a link.
TreeResult convert_tree(const TreeOptions& options, const std::vector<std::string>& paths);

}  // namespace tab2fixed
