#include "run/folder_cursor.h"

#include <algorithm>
#include <cerrno>

#include "textio/directory_descriptors.h"

namespace tab2fixed {
namespace {

std::string key_of(const std::string& root, const std::string& relative) {
  std::string key = root;
  key += '\0';
  key += relative;
  return key;
}

}  // namespace

HeldFolders::~HeldFolders() {
  for (const auto& [key, folder] : folders_) close_file(folder.fd);
}

bool HeldFolders::hold(const std::string& root, const std::string& relative, int fd, const FileStatus& status) {
  if (folders_.size() >= capacity_) return false;
  return folders_.try_emplace(key_of(root, relative), Folder{fd, status}).second;
}

const HeldFolders::Folder* HeldFolders::find(const std::string& root, const std::string& relative) const {
  const auto found = folders_.find(key_of(root, relative));
  return found == folders_.end() ? nullptr : &found->second;
}

bool FolderCursor::in_place(std::size_t level) const {
  const Level& at = levels_[level];
  FileStatus named;
  // The root is a path the user named: followed through links, as its opening is.
  const int result = level == 0 ? status_of_path(root_.c_str(), true, &named)
                                : status_in(levels_[level - 1].fd, at.name.c_str(), false, &named);
  // A link or any other file put in the folder's place is no match.
  return result == 0 && named.identity.kind == FileKind::directory &&
         named.identity.device == at.walked->status.identity.device &&
         named.identity.inode == at.walked->status.identity.inode;
}

bool FolderCursor::push_walked(const std::string& relative, const std::string& name, bool check) {
  const HeldFolders::Folder* walked = walked_->find(root_, relative);
  if (walked == nullptr) return false;
  levels_.push_back({name, walked->fd, walked, check, false});
  if (check && !in_place(levels_.size() - 1)) {
    levels_.pop_back();
    return false;
  }
  return true;
}

int FolderCursor::descend(const std::vector<std::string>& path, std::size_t from, bool check, bool by_name) {
  close_from(from);
  known_ = false;
  std::string relative;
  for (std::size_t i = 1; i < from; ++i) relative += (i == 1 ? "" : "/") + path[i];
  for (std::size_t i = from; i < path.size(); ++i) {
    if (i > 0) relative += (i == 1 ? "" : "/") + path[i];
    // A walk's folder is used at the root, or below a walk's folder; any
    // other is opened, as it would be without the walk's, and fails as
    // that opening fails.
    const bool walked_parent = i == 0 || levels_.back().walked != nullptr;
    if (walked_ != nullptr && walked_parent && !(by_name && i == from) && push_walked(relative, path[i], check)) {
      continue;
    }
    const int fd = i == 0 ? open_directory_path(root_.c_str()) : open_directory_in(levels_.back().fd, path[i].c_str());
    if (fd < 0) return -1;
    levels_.push_back({path[i], fd, nullptr, false, false});
  }
  return levels_.back().fd;
}

int FolderCursor::enter(const std::string& root, const std::string& relative, bool check) {
  if (root != root_) {
    close_from(0);
    root_ = root;
  }
  std::vector<std::string> path(1);  // the root's empty name, then each part
  for (std::size_t start = 0; start < relative.size();) {
    std::size_t slash = relative.find('/', start);
    if (slash == std::string::npos) slash = relative.size();
    if (slash > start) path.push_back(relative.substr(start, slash - start));
    start = slash + 1;
  }
  std::size_t same = 0;
  while (same < path.size() && same < levels_.size() && levels_[same].name == path[same]) ++same;
  // open() looks at the names of the walk's folders that open_to_confirm()
  // left unchecked; one gone from its place is opened by name, and so is
  // everything below it.
  bool by_name = false;
  for (std::size_t i = 0; check && i < same; ++i) {
    if (levels_[i].walked == nullptr || levels_[i].checked) continue;
    if (!in_place(i)) {
      same = i;
      by_name = true;
      break;
    }
    levels_[i].checked = true;
  }
  if (same == path.size() && same == levels_.size()) return levels_.back().fd;
  return descend(path, same, check, by_name);
}

int FolderCursor::open(const std::string& root, const std::string& relative) { return enter(root, relative, true); }

int FolderCursor::open_to_confirm(const std::string& root, const std::string& relative) {
  return enter(root, relative, false);
}

int FolderCursor::confirm() {
  for (std::size_t i = 0; i < levels_.size(); ++i) {
    Level& at = levels_[i];
    if (at.walked == nullptr || at.confirmed) continue;
    if (!in_place(i)) {
      std::vector<std::string> path;
      for (const Level& level : levels_) path.push_back(level.name);
      return descend(path, i, true, true);
    }
    at.checked = at.confirmed = true;
  }
  return levels_.back().fd;
}

const FileStatus* FolderCursor::status() {
  if (levels_.back().walked != nullptr) return &levels_.back().walked->status;
  if (!known_ && status_of(levels_.back().fd, &status_) < 0) return nullptr;
  known_ = true;
  return &status_;
}

std::size_t FolderCursor::depth(const std::string& relative) {
  return 1 + static_cast<std::size_t>(std::count(relative.begin(), relative.end(), '/')) + (relative.empty() ? 0 : 1);
}

void FolderCursor::close_from(std::size_t level) {
  while (levels_.size() > level) {
    if (levels_.back().walked == nullptr) close_file(levels_.back().fd);
    levels_.pop_back();
    known_ = false;
  }
}

}  // namespace tab2fixed
