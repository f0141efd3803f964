// The walk both programs share, and the suffixes that choose its files.
#include "textio/source_tree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "convert/fixed_form_suffixes.h"
#include "support/test_files.h"

namespace tab2fixed {
namespace {

using testing::TempDir;
using testing::write_file;

// Uses a set made of the built-in suffixes plus two added by hand. Since nothing else is added,
// the .for, .f, .f77 and .fpp names must match through the built-in ones, and x.f90 shows that
// .f90 is not among them.
TEST(SuffixSet, MatchesWithoutRegardToCaseAndTakesTheDotOrNot) {
  SuffixSet suffixes{FIXED_FORM_SUFFIXES};
  ASSERT_TRUE(suffixes.add("src"));
  ASSERT_TRUE(suffixes.add(".Inc"));
  // A suffix with nothing after the dot is refused, and add() says so by returning false. The
  // cases below then run on a set that these two calls must have left unchanged.
  EXPECT_FALSE(suffixes.add(""));
  EXPECT_FALSE(suffixes.add("."));
  struct Case {
    const char* name;
    bool chosen;
  } cases[] = {
      {"MAIN.FOR", true},    {"main.for", true},  {"x.F", true},       {"x.f77", true},
      {"x.Fpp", true},       {"SOLVE.SRC", true}, {"solve.src", true}, {"COMMON.INC", true},
      {"x.for.orig", false}, {".for", false},  // the suffix alone is no name
      {"xsrc", false},                         // the dot belongs to the suffix, given or not
      {"x.f90", false},      {"README", false},
  };
  for (const Case& c : cases) {
    // The trace names the file, since the two bools of a failed comparison would not tell which
    // case it was.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.chosen, suffixes.matches(c.name));
  }
}

TEST(WalkTree, VisitsFoldersBeforeTheirFilesInByteOrder) {
  TempDir dir;
  std::filesystem::create_directories(dir.path("root/b/deep"));
  std::filesystem::create_directories(dir.path("root/a"));
  write_file(dir.path("root/b/deep/one.f"), "");
  write_file(dir.path("root/B.FOR"), "");
  write_file(dir.path("root/a/notes.txt"), "");
  write_file(dir.path("root/a/Z.SRC"), "");
  SuffixSet suffixes{FIXED_FORM_SUFFIXES};
  suffixes.add("src");
  std::vector<std::string> seen;
  std::vector<std::string> failed;
  // Files that are not chosen, and folders, reach the visitor too, with `chosen` false; a caller
  // that wants only sources has to test that flag.
  walk_tree(
      dir.path("root"), suffixes,
      [&](const TreeEntry& entry) { seen.push_back(entry.relative + (entry.chosen ? " chosen" : "")); },
      [&](const std::string& path, int) { failed.push_back(path); });
  const std::vector<std::string> expected = {"B.FOR chosen",       "a", "a/Z.SRC chosen", "a/notes.txt", "b", "b/deep",
                                             "b/deep/one.f chosen"};
  EXPECT_EQ(expected, seen);
  EXPECT_TRUE(failed.empty());
}

TEST(WalkTree, AMissingFolderIsHandedToFail) {
  TempDir dir;
  std::vector<std::string> failed;
  // The root's own failure goes to the second callback, with the path as it was given and an errno
  // value, and the visitor is not called at all.
  walk_tree(
      dir.path("missing"), SuffixSet(FIXED_FORM_SUFFIXES), [](const TreeEntry&) { FAIL() << "nothing to visit"; },
      [&](const std::string& path, int error) {
        failed.push_back(path);
        EXPECT_EQ(ENOENT, error);
      });
  EXPECT_EQ(std::vector<std::string>{dir.path("missing")}, failed);
}

#ifndef _WIN32
TEST(WalkTree, LinksAreToldNotFollowedIntoFolders) {
  TempDir dir;
  std::filesystem::create_directories(dir.path("root"));
  std::filesystem::create_directories(dir.path("elsewhere"));
  write_file(dir.path("elsewhere/hidden.f"), "");
  write_file(dir.path("root/real.f"), "");
  // A relative link target is resolved from the folder that holds the link, so ../elsewhere is
  // looked up from root.
  std::filesystem::create_directory_symlink("../elsewhere", dir.path("root/folder.f"));
  std::filesystem::create_symlink("real.f", dir.path("root/link.f"));
  std::filesystem::create_symlink("nowhere.f", dir.path("root/dangling.f"));
  std::vector<std::string> seen;
  walk_tree(
      dir.path("root"), SuffixSet(FIXED_FORM_SUFFIXES),
      [&](const TreeEntry& entry) {
        seen.push_back(entry.relative + (entry.chosen ? " chosen" : "") + (entry.dangling ? " dangling" : ""));
      },
      [](const std::string&, int) {});
  // folder.f has a matching suffix but leads to a folder, so it is told unchosen, and hidden.f
  // behind it never shows. A link to a file counts as that file would. A link to nothing is still
  // chosen by its name, with `dangling` set to tell it apart.
  const std::vector<std::string> expected = {"dangling.f chosen dangling", "folder.f", "link.f chosen",
                                             "real.f chosen"};
  EXPECT_EQ(expected, seen);
}
#endif

}  // namespace
}  // namespace tab2fixed
