// The cursor of a tree run's jobs: it uses the folders the walk held while
// their names still name them, and opens by name, through no link, any
// folder that was moved, swapped or never held.
#include "run/folder_cursor.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "convert/fixed_form_suffixes.h"
#include "support/test_files.h"
#include "textio/directory_descriptors.h"
#include "textio/source_tree.h"

namespace tab2fixed {
namespace {

using testing::TempDir;
using testing::write_file;

// A tree root/a/b/x.f, root/c/y.f walked, its folders held by `held`.
void walk_into(const std::string& root, HeldFolders* held) {
  std::filesystem::create_directories(root + "/a/b");
  std::filesystem::create_directories(root + "/c");
  write_file(root + "/a/b/x.f", "");
  write_file(root + "/c/y.f", "");
  walk_tree(
      root, SuffixSet(FIXED_FORM_SUFFIXES), [](const TreeEntry&) {},
      [](const std::string& path, int error) { FAIL() << path << ": " << error; },
      [&](const std::string& relative, int fd, const FileStatus& status) {
        return held->hold(root, relative, fd, status);
      });
}

bool same_folder(int fd, const std::string& path) {
  FileStatus opened, named;
  return status_of(fd, &opened) == 0 && status_of_path(path.c_str(), true, &named) == 0 &&
         opened.identity.device == named.identity.device && opened.identity.inode == named.identity.inode;
}

TEST(FolderCursor, UsesTheWalksFoldersWhileTheyStandWhereTheWalkFoundThem) {
  if (!directory_descriptors_supported()) GTEST_SKIP() << "no folder descriptors on this system";
  TempDir dir;
  const std::string root = dir.path("root");
  HeldFolders held(100);
  walk_into(root, &held);
  ASSERT_EQ(4u, held.size());  // the root, a, a/b and c
  FolderCursor cursor(&held);
  for (const char* relative : {"a/b", "c", "", "a"}) {
    SCOPED_TRACE(relative);
    const HeldFolders::Folder* walked = held.find(root, relative);
    ASSERT_NE(nullptr, walked);
    EXPECT_EQ(walked->fd, cursor.open(root, relative));
    EXPECT_EQ(&walked->status, cursor.status());
    EXPECT_EQ(walked->fd, cursor.open_to_confirm(root, relative));
    EXPECT_EQ(walked->fd, cursor.confirm());
  }
}

// Each way a folder of the walk can leave its place between the walk and
// the job: open() refuses what a look at the names refuses, and confirm(),
// after open_to_confirm() gave the walk's folder, finds the same.
TEST(FolderCursor, AFolderMovedOrSwappedIsOpenedByNameAsWithoutTheWalk) {
  if (!directory_descriptors_supported()) GTEST_SKIP() << "no folder descriptors on this system";
  enum class Then { folder_there, link_there, nothing_there };
  struct Case {
    const char* name;
    const char* moved;  // relative to the root; "" for the root itself
    Then then;
  } cases[] = {
      {"a/b moved away, a folder made in its place", "a/b", Then::folder_there},
      {"a moved away, a folder made in its place", "a", Then::folder_there},
      {"the root moved away, a folder made in its place", "", Then::folder_there},
      {"a/b swapped for a link to c", "a/b", Then::link_there},
      {"a swapped for a link to c", "a", Then::link_there},
      {"a/b moved away", "a/b", Then::nothing_there},
  };
  for (const bool confirming : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (confirming ? ", after open_to_confirm()" : ", at open()"));
      TempDir dir;
      const std::string root = dir.path("root");
      HeldFolders held(100);
      walk_into(root, &held);
      FolderCursor cursor(&held);
      const std::string moved = root + (*c.moved == '\0' ? "" : "/") + c.moved;
      const auto move = [&] {
        std::filesystem::rename(moved, moved + ".away");
        if (c.then == Then::folder_there) std::filesystem::create_directories(root + "/a/b");
        if (c.then == Then::link_there) std::filesystem::create_directory_symlink(root + "/c", moved);
      };
      int fd = -1;
      if (confirming) {
        ASSERT_EQ(held.find(root, "a/b")->fd, cursor.open_to_confirm(root, "a/b"));
        move();
        fd = cursor.confirm();
      } else {
        move();
        fd = cursor.open(root, "a/b");
      }
      const int error = errno;
      if (c.then == Then::folder_there) {
        ASSERT_GE(fd, 0);
        EXPECT_NE(held.find(root, "a/b")->fd, fd);
        EXPECT_TRUE(same_folder(fd, root + "/a/b")) << "not the folder that stands there now";
        FileStatus now;
        ASSERT_EQ(0, status_of(fd, &now));
        EXPECT_EQ(now.identity.inode, cursor.status()->identity.inode);
      } else {
        EXPECT_EQ(-1, fd);
        if (c.then == Then::link_there) {
          EXPECT_TRUE(error == ENOTDIR || error == ELOOP) << error;
        } else {
          EXPECT_EQ(ENOENT, error);
        }
      }
    }
  }
}

// Folders beyond what the set may hold are left to the walk to close, and
// the cursor opens them by name.
TEST(FolderCursor, FoldersBeyondTheSetsCapacityAreOpenedByName) {
  if (!directory_descriptors_supported()) GTEST_SKIP() << "no folder descriptors on this system";
  TempDir dir;
  const std::string root = dir.path("root");
  HeldFolders held(2);
  walk_into(root, &held);
  ASSERT_EQ(2u, held.size());
  ASSERT_NE(nullptr, held.find(root, ""));
  ASSERT_NE(nullptr, held.find(root, "a"));
  FolderCursor cursor(&held);
  for (const char* relative : {"a/b", "c"}) {
    SCOPED_TRACE(relative);
    const int fd = cursor.open(root, relative);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(same_folder(fd, root + "/" + relative));
  }
}

}  // namespace
}  // namespace tab2fixed
