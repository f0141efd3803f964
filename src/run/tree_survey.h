// What a tree run learns of the files before it plans: the walk of each
// folder argument and the status of each file argument, with, for every
// symbolic link, what it says and what it names. This is the run's only
// look at the files before the jobs begin; the plan reads nothing else.
#pragma once

#include <string>
#include <vector>

#include "run/folder_cursor.h"
#include "textio/file_system.h"
#include "textio/source_tree.h"

namespace tab2fixed {

// One thing met by a tree run's walk, or one path of the command line.
struct SurveyEntry {
  enum class Kind {
    file,        // a file, a link or a special file: what the plan decides on
    folder,      // a folder met in a walk
    leftover,    // a pending file of an interrupted run, never a file of the tree
    walk_error,  // a folder that could not be listed, an entry with no status: `error`
    no_sources,  // the end of a walk that chose no file
  };
  Kind kind = Kind::file;
  std::string path;       // as the messages name it
  std::string relative;   // from the folder argument; for a file argument its last part
  int root = -1;          // the folder argument it was found under, an index of Survey::roots; -1 for a file argument
  FileStatus status;      // of the entry itself, a link not followed
  bool chosen = false;    // its name (or a file argument's) chooses it for conversion
  int error = 0;          // walk_error, or a file argument whose status cannot be learnt
  // A symbolic link's: its text (`link_error` when it cannot be read), and
  // the canonical path of what it names and that file's status, or
  // `target_error` when what it names cannot be reached.
  std::string link_text;
  int link_error = 0;
  std::string target;
  FileStatus target_status;
  int target_error = 0;
  // --to, a file argument: the status of its destination, when one exists.
  bool destination_exists = false;
  FileStatus destination_status;
};

// A folder argument and its canonical path (empty when it has none).
struct SurveyRoot {
  std::string path;
  std::string canonical;
};

struct Survey {
  std::vector<SurveyRoot> roots;
  std::vector<SurveyEntry> entries;  // in the order of the arguments and of each walk
  bool walked = false;               // a folder argument was walked
  // The statuses tell files apart by device and inode (not where the
  // system gives only a file's kind and size).
  bool identities_known = true;
};

// The path of the destination of `relative` under `destination`.
std::string destination_of(const std::string& destination, const std::string& relative);

// Walks each folder of `paths` (as walk_tree() does, files chosen by
// `suffixes`) and learns the status of each other path; with
// `destination`, the --to folder, also learns the status of each file
// argument's destination. With `held`, the folders the walks open are
// offered to it, for the jobs to use without opening them again.
Survey survey_tree(const std::vector<std::string>& paths, const SuffixSet& suffixes, const std::string* destination,
                   HeldFolders* held = nullptr);

}  // namespace tab2fixed
