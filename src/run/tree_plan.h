// The plan of a tree run: a pure function from what the survey found (and
// the options) to the jobs, in the order their results are reported; it reads
// no file, so that every decision is tested without any.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "convert/fixed_form_suffixes.h"
#include "run/tree_job.h"
#include "run/tree_survey.h"
#include "textio/source_tree.h"

namespace tab2fixed {

// True when the text of a symbolic link standing in the folder `folder`
// (a path relative to the root walked, parts joined by slashes, empty for
// the root itself), read from that folder, is relative and never climbs
// above the root: its copy under DEST then names something under DEST.
bool link_text_stays_within(std::string_view folder, std::string_view text);

// What the walk knows of a symbolic link to a file that --to meets.
struct LinkFacts {
  bool named = false;           // named on the command line, not found in a walk
  bool text_stays_within = false;  // see link_text_stays_within()
  bool target_within = false;   // what it names lies within the folder walked
  bool target_converted = false;  // what it names is a file converted here
  bool chosen = false;          // its own name has a chosen suffix
  bool copy_others = false;     // --copy-others
  bool follow_links = false;    // --follow-links
};

// What --to does with such a link.
enum class LinkPlan {
  copy_as_link,   // its copy names the copy of what it names
  copy_target,    // the converted (or copied) copy of what it names, as a file
  leave_out,      // it names a file outside: named, counted as skipped
};

// Decides what --to does with the link of `facts`: never a link in DEST
// that names a file of the source tree.
LinkPlan plan_link(const LinkFacts& facts);

// What the plan needs of the options.
struct PlanOptions {
  bool to_folder = false;      // --to, else --in-place
  bool report_only = false;    // --check, --diff: planned as --in-place, but each file reported, not converted
  std::string destination;     // the folder of --to
  bool copy_others = false;    // --to: copy what is not converted too
  bool follow_links = false;   // convert what a link found in a walk names, even outside the walk
  SuffixSet suffixes{FIXED_FORM_SUFFIXES};  // what a link's target must end in to be converted
};

// The jobs for `survey`:
// - in place, a chosen regular file is converted over itself; a chosen
//   link, the file it names, unless it was found in a walk and names a
//   file outside that walk's folder (left as it is, named and skipped,
//   unless `follow_links`); a file of several hard links, or not regular,
//   fails; a file met again under another name is converted once (where
//   the statuses tell files apart: Survey::identities_known);
// - into DEST, each chosen file (and with `copy_others` every other one)
//   is written at its path under DEST, in a folder made by a make_directory
//   job before it; a link as plan_link() says; names of one hard-linked
//   file treated alike become hard links to one copy, names treated
//   differently files of their own; a FIFO, device or socket is named and
//   skipped; a destination planned twice fails the second time;
// - with `report_only`, exactly as in place, each file that would be
//   converted is reported instead;
// - leftovers of an interrupted run and folders that cannot be listed
//   are named, and a walk that chose nothing fails.
std::vector<TreeJob> plan_tree(const Survey& survey, const PlanOptions& options);

}  // namespace tab2fixed
