#include "run/folder_cursor.h"

#include <algorithm>
#include <cerrno>

#include "textio/directory_descriptors.h"

namespace tab2fixed {

int FolderCursor::open(const std::string& root, const std::string& relative) {
  if (root != root_ || held_.empty()) {
    close_from(0);
    root_ = root;
    const int fd = open_directory_path(root.c_str());
    if (fd < 0) return -1;
    held_.push_back({std::string(), fd});
    known_ = false;
  }
  std::vector<std::string> parts;
  for (std::size_t start = 0; start < relative.size();) {
    std::size_t slash = relative.find('/', start);
    if (slash == std::string::npos) slash = relative.size();
    if (slash > start) parts.push_back(relative.substr(start, slash - start));
    start = slash + 1;
  }
  std::size_t same = 0;
  while (same < parts.size() && same + 1 < held_.size() && held_[same + 1].name == parts[same]) ++same;
  close_from(same + 1);
  for (std::size_t i = same; i < parts.size(); ++i) {
    const int fd = open_directory_in(held_.back().fd, parts[i].c_str());
    if (fd < 0) {
      const int error = errno;
      close_from(i + 1);
      errno = error;
      return -1;
    }
    held_.push_back({parts[i], fd});
    known_ = false;
  }
  return held_.back().fd;
}

const FileStatus* FolderCursor::status() {
  if (!known_ && status_of(held_.back().fd, &status_) < 0) return nullptr;
  known_ = true;
  return &status_;
}

std::size_t FolderCursor::depth(const std::string& relative) {
  return 1 + static_cast<std::size_t>(std::count(relative.begin(), relative.end(), '/')) + (relative.empty() ? 0 : 1);
}

void FolderCursor::close_from(std::size_t level) {
  while (held_.size() > level) {
    close_file(held_.back().fd);
    held_.pop_back();
    known_ = false;
  }
  if (level == 0) root_.clear();
}

}  // namespace tab2fixed
