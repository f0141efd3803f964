#include "textio/source_tree.h"

#include <algorithm>
#include <cerrno>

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
// slash is `prefix`, learning its status by `learn(follow_links, status)`;
// returns false, having handed `fail` any failure but a vanished entry's,
// when its status cannot be learnt.
template <typename Learn>
bool describe(const std::string& prefix, const std::string& relative, const std::string& name,
              const SuffixSet& suffixes, Learn learn,
              const std::function<void(const std::string& path, int error)>& fail, TreeEntry* entry) {
  entry->path = prefix + name;
  entry->relative = relative.empty() ? name : relative + '/' + name;
  if (learn(false, &entry->status) < 0) {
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

void walk_folder(const std::string& root, const std::string& relative, const SuffixSet& suffixes,
                 const std::function<void(const TreeEntry& entry)>& visit,
                 const std::function<void(const std::string& path, int error)>& fail) {
  const std::string directory = relative.empty() ? root : (root.ends_with('/') ? root : root + '/') + relative;
  std::vector<std::string> names;
  if (list_directory(directory.c_str(), &names) < 0) {
    fail(directory, errno);
    return;
  }
  std::sort(names.begin(), names.end());
  const std::string prefix = directory.ends_with('/') ? directory : directory + '/';
  for (const std::string& name : names) {
    TreeEntry entry;
    const auto by_path = [&](bool follow, FileStatus* status) {
      return status_of_path((prefix + name).c_str(), follow, status);
    };
    if (!describe(prefix, relative, name, suffixes, by_path, fail, &entry)) continue;
    visit(entry);
    if (entry.status.identity.kind == FileKind::directory) walk_folder(root, entry.relative, suffixes, visit, fail);
  }
}

// The same walk through directory descriptors: each directory opened relative
// to the one it lies in and never through a link, so that what is listed
// is what lies under the root, whatever is renamed meanwhile.
void walk_folder_in(int fd, const std::string& directory, const std::string& relative, const SuffixSet& suffixes,
                    const std::function<void(const TreeEntry& entry)>& visit,
                    const std::function<void(const std::string& path, int error)>& fail) {
  std::vector<std::string> names;
  if (list_directory_in(fd, &names) < 0) {
    fail(directory, errno);
    return;
  }
  std::sort(names.begin(), names.end());
  const std::string prefix = directory.ends_with('/') ? directory : directory + '/';
  for (const std::string& name : names) {
    TreeEntry entry;
    const auto in_directory = [&](bool follow, FileStatus* status) {
      return status_in(fd, name.c_str(), follow, status);
    };
    if (!describe(prefix, relative, name, suffixes, in_directory, fail, &entry)) continue;
    visit(entry);
    if (entry.status.identity.kind != FileKind::directory) continue;
    const int child = open_directory_in(fd, name.c_str());
    if (child < 0) {
      if (errno != ENOENT) fail(entry.path, errno);
      continue;
    }
    walk_folder_in(child, entry.path, entry.relative, suffixes, visit, fail);
    close_file(child);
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
               const std::function<void(const std::string& path, int error)>& fail) {
  if (!directory_descriptors_supported()) {
    walk_folder(root, "", suffixes, visit, fail);
    return;
  }
  const int fd = open_directory_path(root.c_str());
  if (fd < 0) {
    fail(root, errno);
    return;
  }
  walk_folder_in(fd, root, "", suffixes, visit, fail);
  close_file(fd);
}

}  // namespace tab2fixed
