// The read-only runs over many files: --check names each file that the
// conversion would change, --diff shows the change; neither writes a file.
#pragma once

#include <string>
#include <vector>

#include "convert/conversion_options.h"
#include "convert/fixed_form_suffixes.h"
#include "textio/source_tree.h"
#include "textio/text_output.h"

namespace tab2fixed {

struct ChangeRunOptions {
  bool diff = false;                        // print the unified diff of each file, not its name
  unsigned threads = 0;                     // files converted at once; 0 for one per processor
  SuffixSet suffixes{FIXED_FORM_SUFFIXES};  // what chooses files in a folder
  ConversionOptions conversion;
  LineEnd line_end = LineEnd::crlf;
};

// For each FILE of `paths` and each chosen file under each FOLDER (walked
// as --in-place walks it), in that order, prints on standard output the
// file's path, one a line, or the unified diff to its conversion, when the
// conversion is not byte for byte the file; names on standard error each
// file that cannot be read. Returns FAILURE_STATUS when any could not be
// read, else 1 when any would change, else 0.
int report_changes(const ChangeRunOptions& options, const std::vector<std::string>& paths);

}  // namespace tab2fixed
