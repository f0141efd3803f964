// The folder a worker thread works in, held by descriptor together with
// the folders it lies in under its root, so that the files of one folder,
// and of the next beside it, cost no new walk down from the root; and the
// folders the tree's walk opened, which the cursor uses rather than open
// them again.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "textio/file_system.h"

namespace tab2fixed {

// The folders a tree's walk opened, kept open by descriptor for the run
// with the status each descriptor gave, up to a number of descriptors the
// run can spare; each is closed when the set ends.
class HeldFolders {
 public:
  // A folder held: its descriptor and that descriptor's status.
  struct Folder {
    int fd;
    FileStatus status;
  };

  // A set that takes at most `capacity` folders.
  explicit HeldFolders(std::size_t capacity) : capacity_(capacity) {}
  ~HeldFolders();
  HeldFolders(const HeldFolders&) = delete;
  HeldFolders& operator=(const HeldFolders&) = delete;

  // Takes `fd`, the folder `relative` (empty for the root itself) under the
  // folder argument `root`, whose status it gives as `status`; returns
  // false, taking nothing, when the set is full or holds that folder.
  bool hold(const std::string& root, const std::string& relative, int fd, const FileStatus& status);

  // The folder `relative` under `root`, or nullptr when it is not held.
  const Folder* find(const std::string& root, const std::string& relative) const;

  // How many descriptors the set holds.
  std::size_t size() const { return folders_.size(); }

 private:
  std::size_t capacity_;
  std::map<std::string, Folder> folders_;  // by root, a NUL, and relative
};

class FolderCursor {
 public:
  // A cursor that opens each folder itself; with `walked`, one that uses
  // the walk's descriptor of a folder instead, once it has seen that the
  // folder's name, looked at in its parent (itself the walk's, or for the
  // root its path) through no link, names that very folder still.
  explicit FolderCursor(const HeldFolders* walked = nullptr) : walked_(walked) {}
  ~FolderCursor() { close_from(0); }
  FolderCursor(const FolderCursor&) = delete;
  FolderCursor& operator=(const FolderCursor&) = delete;

  // A descriptor of the folder `relative` under `root`, each folder below
  // the root opened (or seen to be the walk's) relative to its parent and
  // never through a link; held until the next call or the cursor's end
  // (a walk's folder, until its HeldFolders end); or -1 with errno set.
  int open(const std::string& root, const std::string& relative);

  // As open(), but a walk's folder not yet confirmed is returned before
  // its name is looked at: for reading a file through it, then confirm().
  int open_to_confirm(const std::string& root, const std::string& relative);

  // Looks again, now, at the name of each walk's folder of the last
  // open_to_confirm() not confirmed since that folder was entered, so
  // that a file opened through it is known to lie where the walk found
  // it; a folder no longer so named is opened by name as open() would.
  // Returns the descriptor of the folder then, the same one when all was
  // in place, or -1 with errno set.
  int confirm();

  // The status of the folder open() returned last, learnt once (a walk's
  // folder's as the walk learnt it); or nullptr with errno set.
  const FileStatus* status();

  // The depth of folders a cursor holds at most for `relative`: the root and each part.
  static std::size_t depth(const std::string& relative);

 private:
  struct Level {
    std::string name;
    int fd;
    const HeldFolders::Folder* walked;  // the walk's folder, which the cursor does not close; else nullptr
    bool checked;                       // a walk's folder: its name was seen to name it
    bool confirmed;                     // ... by confirm(), after a file in it was opened
  };
  int enter(const std::string& root, const std::string& relative, bool check);
  // Pushes the walk's folder `relative` (named `name` in its parent) when
  // there is one and, when `check`, its name names it now.
  bool push_walked(const std::string& relative, const std::string& name, bool check);
  // True when the name of the walk's folder at `level` names it now.
  bool in_place(std::size_t level) const;
  // Holds the levels from `from` of `path` (the root's empty name, then
  // each part): a walk's folder below a walk's folder, unless the first
  // is to be opened `by_name`; else each opened by name, through no link.
  // Returns the last one's descriptor, or -1 with errno set.
  int descend(const std::vector<std::string>& path, std::size_t from, bool check, bool by_name);
  void close_from(std::size_t level);

  const HeldFolders* walked_;
  std::string root_;
  std::vector<Level> levels_;  // the root, then each folder below it
  FileStatus status_;          // of the folder last returned, when known_
  bool known_ = false;
};

}  // namespace tab2fixed
