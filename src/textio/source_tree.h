// The files a tree holds, as both programs walk it: directories in sorted
// order, symbolic links to directories not followed, files chosen by suffix.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "textio/file_system.h"

namespace tab2fixed {

// The suffixes that choose files in a directory, matched without regard to
// the case of ASCII letters.
class SuffixSet {
 public:
  // The set of `defaults`, each as add() takes it.
  explicit SuffixSet(std::span<const std::string_view> defaults);

  // Adds `suffix`, given with its leading dot or without; returns false,
  // adding nothing, when it is empty or only a dot.
  bool add(std::string_view suffix);

  // True when `name` is longer than one of the suffixes and ends in it.
  bool matches(std::string_view name) const;

 private:
  std::vector<std::string> suffixes_;  // each with its dot, in lower case
};

// One thing met by the walk.
struct TreeEntry {
  std::string path;      // the root, a slash, and `relative`
  std::string relative;  // its path from the root, parts joined by slashes
  FileStatus status;     // of the entry itself: a link is not followed
  FileKind named_kind;   // what a symbolic link names (its own kind for any other entry)
  bool dangling;         // a symbolic link whose file cannot be reached
  int named_error;       // then why (ENOENT when it names nothing), else 0
  bool chosen;           // a file, or a link to one, whose name has a chosen suffix
};

// Offered each directory the walk opens by descriptor (`relative` to the
// root, empty for the root itself), with the status that descriptor
// gives, before what it holds is walked; returns true to take the
// descriptor, which the walk then uses but never closes: the taker closes
// it, not before the walk ends.
using HoldDirectory = std::function<bool(const std::string& relative, int fd, const FileStatus& status)>;

// Calls `visit` with every entry under the directory `root`, in byte order of
// the names in each directory, a directory before what it holds, descending
// into directories but not into symbolic links to them; a directory whose
// listing cannot be read, or an entry whose status cannot be learnt, is
// handed to `fail` with its errno, and the walk goes on. An entry gone since
// its directory was listed is passed over. Where the system has them, each
// directory is opened by descriptor relative to its parent and never through
// a link, so a directory swapped for a link during the walk is not followed;
// each is offered to `hold`, when given, as HoldDirectory says.
void walk_tree(const std::string& root, const SuffixSet& suffixes,
               const std::function<void(const TreeEntry& entry)>& visit,
               const std::function<void(const std::string& path, int error)>& fail,
               const HoldDirectory& hold = HoldDirectory());

}  // namespace tab2fixed
