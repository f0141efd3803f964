#include "textio/source_tree.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include "textio/directory_descriptors.h"

namespace tab2fixed {
namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool ends_without_case(std::string_view name, std::string_view suffix) {
  if (name.size() <= suffix.size()) return false;
  const std::string_view end = name.substr(name.size() - suffix.size());
  return std::equal(end.begin(), end.end(), suffix.begin(), [](char a, char b) { return lower(a) == b; });
}

// Fills *entry for `name`, listed in the directory whose path with a
// slash is `prefix`, learning its status by `learn(follow_links, status)`
// unless `known` gives it; returns false, having handed `fail` any
// failure but a vanished entry's, when its status cannot be learnt.
template <typename Learn>
bool describe(const std::string& prefix, const std::string& relative, const std::string& name,
              const SuffixSet& suffixes, Learn learn, const FileStatus* known,
              const std::function<void(const std::string& path, int error)>& fail, TreeEntry* entry) {
  entry->path = prefix + name;
  entry->relative = relative.empty() ? name : relative + '/' + name;
  if (known != nullptr) {
    entry->status = *known;
  } else if (learn(false, &entry->status) < 0) {
    if (errno != ENOENT) fail(entry->path, errno);
    return false;
  }
  entry->named_kind = entry->status.identity.kind;
  entry->dangling = false;
  entry->named_error = 0;
  if (entry->named_kind == FileKind::symbolic_link) {
    FileStatus named;
    entry->dangling = learn(true, &named) < 0;
    entry->named_error = entry->dangling ? errno : 0;
    entry->named_kind = entry->dangling ? FileKind::other : named.identity.kind;
  }
  entry->chosen = entry->named_kind != FileKind::directory &&
                  (entry->dangling || entry->named_kind == FileKind::regular) && suffixes.matches(name);
  return true;
}

// A directory of the walk named by its path, where the system holds no
// directory descriptors.
struct PathDirectory {
  std::string path;
  int list(std::vector<ListedName>* names) const {
    std::vector<std::string> plain;
    if (list_directory(path.c_str(), &plain) < 0) return -1;
    names->clear();
    for (std::string& name : plain) names->push_back({std::move(name), FileKind::other, false});
    return 0;
  }
  int status(const std::string& prefix, const std::string& name, bool follow_links, FileStatus* status) const {
    return status_of_path((prefix + name).c_str(), follow_links, status);
  }
  bool open_described(const std::string&, PathDirectory*, FileStatus*) const { return false; }
  int open(const std::string& child_path, const std::string&, PathDirectory* child) const {
    child->path = child_path;
    return 0;
  }
  bool hand_over(const std::string&, const FileStatus*, const HoldDirectory&) const { return false; }
  void close() const {}
};

// A directory of the walk held by its descriptor, each opened relative to
// the one it lies in and never through a link, so that what is listed is
// what lies under the root, whatever is renamed meanwhile.
struct HeldDirectory {
  int fd = -1;
  int list(std::vector<ListedName>* names) const { return list_directory_in(fd, names); }
  int status(const std::string&, const std::string& name, bool follow_links, FileStatus* status) const {
    return status_in(fd, name.c_str(), follow_links, status);
  }
  // Opens the directory `name` into *child and learns its status from the
  // descriptor opened; returns false, with nothing left open, when either fails.
  bool open_described(const std::string& name, HeldDirectory* child, FileStatus* status) const {
    child->fd = open_directory_in(fd, name.c_str());
    if (child->fd < 0) return false;
    if (status_of(child->fd, status) == 0) return true;
    close_file(child->fd);
    child->fd = -1;
    return false;
  }
  int open(const std::string&, const std::string& name, HeldDirectory* child) const {
    child->fd = open_directory_in(fd, name.c_str());
    return child->fd < 0 ? -1 : 0;
  }
  // Offers the descriptor, of status `known` (learnt here when null), to
  // `hold`; true when `hold` took it.
  bool hand_over(const std::string& relative, const FileStatus* known, const HoldDirectory& hold) const {
    if (!hold) return false;
    FileStatus status;
    if (known == nullptr && status_of(fd, &status) < 0) return false;
    return hold(relative, fd, known != nullptr ? *known : status);
  }
  void close() const { close_file(fd); }
};

// Walks what `directory`, at `path` and `relative` to the root, holds.
template <typename Directory>
void walk_directory(const Directory& directory, const std::string& path, const std::string& relative,
                    const SuffixSet& suffixes, const std::function<void(const TreeEntry& entry)>& visit,
                    const std::function<void(const std::string& path, int error)>& fail, const HoldDirectory& hold) {
  std::vector<ListedName> names;
  if (directory.list(&names) < 0) {
    fail(path, errno);
    return;
  }
  std::sort(names.begin(), names.end(), [](const ListedName& a, const ListedName& b) { return a.name < b.name; });
  const std::string prefix = path.ends_with('/') ? path : path + '/';
  for (const ListedName& listed : names) {
    const std::string& name = listed.name;
    TreeEntry entry;
    const auto learn = [&](bool follow_links, FileStatus* status) {
      return directory.status(prefix, name, follow_links, status);
    };
    // A directory, as the listing tells, is opened first and its status
    // learnt from what was opened, so that what is walked (and held) is
    // what the status tells. Anything else, or a directory gone or
    // swapped for something else since it was listed, is looked at by name.
    Directory child;
    FileStatus opened_status;
    const bool listed_as_directory = listed.kind_known && listed.kind == FileKind::directory;
    const bool opened = listed_as_directory && directory.open_described(name, &child, &opened_status);
    // A directory that cannot be opened as one since it was listed was
    // swapped for a link or a file meanwhile: it is refused and named, as
    // a directory swapped after its status would be.
    if (listed_as_directory && !opened && (errno == ELOOP || errno == ENOTDIR)) {
      fail(prefix + name, errno);
      continue;
    }
    if (!describe(prefix, relative, name, suffixes, learn, opened ? &opened_status : nullptr, fail, &entry)) continue;
    visit(entry);
    if (entry.status.identity.kind != FileKind::directory) continue;
    if (!opened && directory.open(entry.path, name, &child) < 0) {
      if (errno != ENOENT) fail(entry.path, errno);
      continue;
    }
    const bool held = child.hand_over(entry.relative, opened ? &opened_status : nullptr, hold);
    walk_directory(child, entry.path, entry.relative, suffixes, visit, fail, hold);
    if (!held) child.close();
  }
}

}  // namespace

SuffixSet::SuffixSet(std::span<const std::string_view> defaults) {
  for (const std::string_view suffix : defaults) add(suffix);
}

bool SuffixSet::add(std::string_view suffix) {
  if (suffix.starts_with('.')) suffix.remove_prefix(1);
  if (suffix.empty()) return false;
  std::string dotted = ".";
  for (char c : suffix) dotted += lower(c);
  if (std::find(suffixes_.begin(), suffixes_.end(), dotted) == suffixes_.end()) suffixes_.push_back(dotted);
  return true;
}

bool SuffixSet::matches(std::string_view name) const {
  return std::any_of(suffixes_.begin(), suffixes_.end(),
                     [name](const std::string& suffix) { return ends_without_case(name, suffix); });
}

void walk_tree(const std::string& root, const SuffixSet& suffixes,
               const std::function<void(const TreeEntry& entry)>& visit,
               const std::function<void(const std::string& path, int error)>& fail, const HoldDirectory& hold) {
  if (!directory_descriptors_supported()) {
    walk_directory(PathDirectory{root}, root, "", suffixes, visit, fail, hold);
    return;
  }
  const HeldDirectory top{open_directory_path(root.c_str())};
  if (top.fd < 0) {
    fail(root, errno);
    return;
  }
  const bool held = top.hand_over("", nullptr, hold);
  walk_directory(top, root, "", suffixes, visit, fail, hold);
  if (!held) top.close();
}

}  // namespace tab2fixed
