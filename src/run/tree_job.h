// One thing a tree run does: planned from what the walk found, done by a
// worker thread, then counted and reported in the order of the plan.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "textio/file_system.h"
#include "textio/tree_writes.h"

namespace tab2fixed {

// What became of one job, as the counts tell it.
enum class Outcome { none, converted, copied, skipped, failed };

struct TreeJob {
  enum class Kind {
    say,               // nothing to do but its message or note
    make_directory,       // makes `destinations[0]`, a folder of DEST
    convert_in_place,  // converts the file over itself
    convert_into,      // converts the file into DEST
    copy_file,         // copies the file's bytes into DEST
    copy_link,         // makes the link `link_text` in DEST
    report_change,     // --check, --diff: tells what converting the file in place would change
  };
  Kind kind = Kind::say;
  std::string shown;   // the path the messages name
  std::string source;  // the path of the file read: `shown`, or the file a link names
  // Where the file read lies: the folder `folder` (a relative path, empty
  // for `root` itself) under `root`, a path opened as given; below it no
  // link is followed.
  std::string root;
  std::string folder;
  std::string name;
  std::vector<std::string> destinations;  // the first is written; the others become hard links to it
  std::string link_text;                  // of a symbolic link copied as it stands
  FileStatus status;                      // of the file read, as the walk found it
  bool status_known = true;               // make_directory: `status` is its source folder's, to be given it
  // The make_directory job that makes the folder the destination lies in,
  // when the plan makes it; its failure is this job's.
  std::size_t folder_job = NO_JOB;
  static constexpr std::size_t NO_JOB = static_cast<std::size_t>(-1);

  Outcome outcome = Outcome::none;
  std::string message;         // for standard error: a failure, or what was left and why
  std::string note;            // what was done, for --verbose
  std::string report;          // report_change: what standard output shows of a file that would change
  int error = 0;               // of make_directory: 0 when the folder stands
  bool failed_folder = false;  // a folder of DEST that could not be made: no file of the counts
  TemporaryFile pending;         // convert_in_place: written whole, to be synced and renamed
};

// Marks `job` failed with `message`, for standard error.
void fail(TreeJob* job, std::string message);

}  // namespace tab2fixed
