// The folder a worker thread works in, held by descriptor together with
// the folders it lies in under its root, so that the files of one folder,
// and of the next beside it, cost no new walk down from the root.
#pragma once

#include <string>
#include <vector>

#include "textio/file_system.h"

namespace tab2fixed {

class FolderCursor {
 public:
  FolderCursor() = default;
  ~FolderCursor() { close_from(0); }
  FolderCursor(const FolderCursor&) = delete;
  FolderCursor& operator=(const FolderCursor&) = delete;

  // A descriptor of the folder `relative` under `root`, each folder below
  // the root opened relative to its parent and never through a link; held
  // until the next call or the cursor's end; or -1 with errno set.
  int open(const std::string& root, const std::string& relative);

  // The status of the folder open() returned last, learnt once; or
  // nullptr with errno set.
  const FileStatus* status();

  // The depth of folders a cursor holds at most for `relative`: the root and each part.
  static std::size_t depth(const std::string& relative);

 private:
  struct Held {
    std::string name;
    int fd;
  };
  void close_from(std::size_t level);

  std::string root_;
  std::vector<Held> held_;  // the root, then each folder below it
  FileStatus status_;       // of the folder last returned, when known_
  bool known_ = false;
};

}  // namespace tab2fixed
