/*
 * Walks a folder tree depth first and reports matching files through callbacks. Each folder is
 * listed in full and sorted before its first entry is handled, so the order does not depend on the
 * file system. walk_tree() calls itself for subfolders with the same callbacks, and a failure
 * there ends only that inner call.
 */
#include "check/source_tree.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace tab2fixed {

const std::vector<std::string>& fixed_form_suffixes() {
  static const std::vector<std::string> suffixes = {".f", ".for", ".ftn", ".f77", ".fpp",
                                                    ".F", ".FOR", ".FTN", ".F77", ".FPP"};
  return suffixes;
}

bool has_suffix(std::string_view name, const std::vector<std::string>& suffixes) {
  // The strict size test leaves out a name that is nothing but the suffix: "a.f" matches ".f", but
  // a file named ".f" does not.
  return std::any_of(suffixes.begin(), suffixes.end(),
                     [name](const std::string& suffix) { return name.size() > suffix.size() && name.ends_with(suffix); });
}

namespace {

// A path from UTF-8, as the command line gives it on every platform.
std::filesystem::path utf8_path(const std::string& text) { return std::filesystem::path(std::u8string(text.begin(), text.end())); }

// The UTF-8 of a file name.
std::string utf8_name(const std::filesystem::path& path) {
  const std::u8string name = path.filename().u8string();
  return std::string(name.begin(), name.end());
}

}  // namespace

void walk_tree(const std::string& root, const std::vector<std::string>& suffixes,
               const std::function<void(const std::string& path)>& visit,
               const std::function<void(const std::string& path, int error)>& fail) {
  namespace fs = std::filesystem;
  std::error_code error;
  std::vector<fs::directory_entry> entries;
  fs::directory_iterator it(utf8_path(root), error);
  for (; !error && it != fs::directory_iterator(); it.increment(error)) entries.push_back(*it);
  // An error part way through the listing also lands here, so the entries gathered before it are
  // dropped unvisited.
  if (error) {
    fail(root, error.value());
    return;
  }
  std::sort(entries.begin(), entries.end(), [](const fs::directory_entry& a, const fs::directory_entry& b) {
    return a.path().filename().native() < b.path().filename().native();
  });
  const std::string folder = root.ends_with('/') ? root : root + '/';
  for (const fs::directory_entry& entry : entries) {
    const std::string name = utf8_name(entry.path());
    const std::string path = folder + name;
    std::error_code kind_error;
    // is_directory() follows links, hence the second test. A link to a folder then fails the test
    // below as well, so one named "x.f" is neither walked nor visited.
    if (entry.is_directory(kind_error) && !entry.is_symlink(kind_error)) {
      walk_tree(path, suffixes, visit, fail);
    } else if (has_suffix(name, suffixes) && !entry.is_directory(kind_error)) {
      visit(path);
    }
  }
}

}  // namespace tab2fixed
