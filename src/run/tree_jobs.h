// The jobs of a tree run, one function per kind: each does its one thing
// to the files its job names and records in the job what became of it.
#pragma once

#include <atomic>
#include <string>

#include "convert/conversion_options.h"
#include "run/folder_cursor.h"
#include "run/tree_job.h"
#include "textio/text_output.h"

namespace tab2fixed {

// What the jobs of one run share, and the folder cursor of the thread at work.
struct JobContext {
  const ConversionOptions* conversion = nullptr;
  LineEnd line_end = LineEnd::crlf;
  bool keep_date = false;    // in place: keep the times of each file
  bool copy_others = false;  // --copy-others: a link copied counts as copied
  bool diff = false;         // report_change: the unified diff, not the path
  std::atomic<bool>* attributes_refused = nullptr;  // extended attributes refused once: said once
  FolderCursor* cursor = nullptr;
  // --to: DEST as given, and the cursor of the thread's folder in it, so
  // that every write under DEST goes through descriptors opened from DEST
  // down and follows no link.
  const std::string* destination = nullptr;
  FolderCursor* destination_cursor = nullptr;
};

// Opens with `cursor` the folder that holds `path`, a path under
// `destination` as destination_of() makes it, from `destination` down
// and through no link, and sets *name to its last part; returns the
// descriptor, held by the cursor, or -1 with errno set.
int open_destination_folder(FolderCursor& cursor, const std::string& destination, const std::string& path,
                            std::string* name);

// Makes the folder of a make_directory job in its parent under
// `destination`, opened with `cursor` (a folder of an earlier run is used
// again, a link is never followed); fails it, with the error that stopped
// its parent, when its parent's job `parent` failed.
void make_directory(TreeJob* job, const TreeJob* parent, FolderCursor& cursor, const std::string& destination);

// Writes the conversion of the job's file beside it under a pending name,
// synced or its writeback begun, for replace_batch() to rename over it;
// a file whose conversion is its own bytes is not touched at all, one
// whose conversion would drop text is refused. Its mode, owner, group
// and extended attributes are kept, its times with --keep-date.
void convert_in_place(TreeJob* job, JobContext& context);

// Writes the conversion of the job's file (or its bytes, when it is
// already converted) at its destination in DEST, with the mode, times,
// owner and group where it may, and its extended attributes; makes its
// further destinations hard links to it.
void convert_into(TreeJob* job, JobContext& context);

// Copies the job's file byte for byte to its destination, as convert_into() does.
void copy_file(TreeJob* job, JobContext& context);

// Makes the link of the job at its destination, with the original's times.
void copy_link(TreeJob* job, JobContext& context);

// Converts the job's file in memory, as convert_in_place() would, and
// when the conversion differs from the file, sets the job's report (its
// path, or with --diff the unified diff) and counts it as converted; a
// file whose conversion would drop text fails as in place. Writes nothing.
void report_change(TreeJob* job, JobContext& context);

// Does the job of `job`'s kind (make_directory aside).
void perform(TreeJob* job, JobContext& context);

}  // namespace tab2fixed
