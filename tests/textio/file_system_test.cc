// The file layer, on whichever platform the tests run: the same answers on
// POSIX and on Windows for what the streams ask of it.
#include "textio/file_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_files.h"
#include "textio/directory_descriptors.h"
#include "textio/process.h"
#include "textio/tree_writes.h"
#include "textio/text_input.h"
#include "textio/text_output.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

namespace tab2fixed {
namespace {

using testing::read_file;
using testing::TempDir;

// True when this user may write the file at `path`, which has no write
// permission: root may, on POSIX and under Wine.
bool may_write_anyway(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "ab");
  if (file == nullptr) return false;
  std::fclose(file);
  return true;
}

int make_pipe(int fds[2]) {
#ifdef _WIN32
  return _pipe(fds, 4096, _O_BINARY);
#else
  return pipe(fds);
#endif
}

TEST(FileSystem, OpenFailuresCarryTheReason) {
  TempDir dir;
  std::filesystem::create_directory(dir.path("folder"));
  struct Case {
    const char* name;
    std::string path;
    int error;
  } cases[] = {
      {"missing_file", dir.path("missing.for"), ENOENT},
      {"missing_folder", dir.path("nowhere/in.for"), ENOENT},
      {"folder", dir.path("folder"), EISDIR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextInput in = open_input(c.path.c_str());
    EXPECT_FALSE(in.is_open());
    EXPECT_EQ(c.error, in.error()) << error_text(in.error());
  }
  TextOutput into_folder = create_output(dir.path("folder").c_str());
  EXPECT_FALSE(into_folder.is_open());
  EXPECT_NE(0, into_folder.error());
}

TEST(FileSystem, ReadOnlyOutputIsRefused) {
  TempDir dir;
  testing::write_file(dir.path("locked.f"), "old\r\n");
  std::filesystem::permissions(dir.path("locked.f"), std::filesystem::perms::owner_read |
                                                          std::filesystem::perms::group_read |
                                                          std::filesystem::perms::others_read);
  if (may_write_anyway(dir.path("locked.f"))) GTEST_SKIP() << "this user may write a read-only file";
  TextOutput out = create_output(dir.path("locked.f").c_str());
  EXPECT_FALSE(out.is_open());
  EXPECT_EQ(EACCES, out.error()) << error_text(out.error());
  EXPECT_EQ("old\r\n", read_file(dir.path("locked.f")));
}

// One file under other names is refused as the output of itself.
TEST(FileSystem, SameFileUnderOtherNames) {
  TempDir dir;
  testing::write_file(dir.path("a.for"), "\tX = 1\r\n");
  std::error_code error;
  std::filesystem::create_hard_link(dir.path("a.for"), dir.path("hard.for"), error);
  ASSERT_FALSE(error) << error.message();
  TextInput in = open_input(dir.path("a.for").c_str());
  ASSERT_TRUE(in.is_open());
  std::vector<std::string> names = {dir.path("a.for"), dir.path("hard.for"), dir.path("./a.for")};
#ifdef _WIN32
  // Windows names files without regard to case, and with either slash.
  names.push_back(dir.path("A.FOR"));
  std::string backslashed = dir.path(".\\a.for");
  names.push_back(backslashed);
#endif
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    TextOutput out = create_output(name.c_str(), &in.identity());
    EXPECT_FALSE(out.is_open());
    EXPECT_TRUE(out.is_input_file());
  }
  EXPECT_EQ("\tX = 1\r\n", read_file(dir.path("a.for")));
  TextOutput other = create_output(dir.path("b.for").c_str(), &in.identity());
  EXPECT_TRUE(other.is_open());
}

TEST(FileSystem, NonAsciiPaths) {
  TempDir dir;
  const std::string name = dir.path("d\xC3\xA9j\xC3\xA0-vu.for");  // "déjà-vu.for" in UTF-8
  {
    TextOutput out = create_output(name.c_str());
    ASSERT_TRUE(out.is_open()) << error_text(out.error());
    out.put('A');
    out.put('\n');
    EXPECT_EQ(0, out.close());
  }
  std::error_code error;
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(std::u8string(name.begin(), name.end())), error));
  TextInput in = open_input(name.c_str());
  ASSERT_TRUE(in.is_open()) << error_text(in.error());
  EXPECT_EQ('A', in.get());
  EXPECT_EQ('\n', in.get());
  EXPECT_EQ(END_OF_INPUT, in.get());
}

// Pipes carry bytes untranslated, and two pipes are never one file.
TEST(FileSystem, PipesAsStandardStreams) {
  int first[2], second[2];
  ASSERT_EQ(0, make_pipe(first));
  ASSERT_EQ(0, make_pipe(second));
  FileIdentity a, b;
  ASSERT_EQ(0, identify(first[0], &a));
  ASSERT_EQ(0, identify(second[1], &b));
  EXPECT_EQ(FileKind::fifo, a.kind);
  EXPECT_FALSE(is_same_file(a, b));
  const char bytes[] = "A\r\nB\n\x1A";
  ASSERT_EQ(static_cast<std::ptrdiff_t>(sizeof bytes - 1), tab2fixed::write_file(first[1], bytes, sizeof bytes - 1));
  close_file(first[1]);
  char got[16];
  EXPECT_EQ(static_cast<std::ptrdiff_t>(sizeof bytes - 1), tab2fixed::read_file(first[0], got, sizeof got));
  EXPECT_EQ(std::string(bytes), std::string(got, sizeof bytes - 1));
  for (int fd : {first[0], second[0], second[1]}) close_file(fd);
}

// A folder held by descriptor is entered only as a folder, never through
// a link; a pending file made in it is named, checked against the file it
// replaces and renamed there, and one whose original changed meanwhile is
// refused with EAGAIN and removed.
TEST(FileSystem, FolderDescriptorsNeverFollowALinkAndCheckBeforeTheRename) {
  if (!directory_descriptors_supported()) GTEST_SKIP() << "no folder descriptors on this system";
  TempDir dir;
  std::filesystem::create_directory(dir.path("real"));
  std::filesystem::create_directory_symlink("real", dir.path("link"));
  testing::write_file(dir.path("real/a.f"), "old");
  const int top = open_directory_path(dir.path("").c_str());
  ASSERT_GE(top, 0);
  EXPECT_EQ(-1, open_directory_in(top, "link"));
  EXPECT_TRUE(errno == ENOTDIR || errno == ELOOP) << errno;
  const int real = open_directory_in(top, "real");
  ASSERT_GE(real, 0);
  FileStatus folder, original;
  ASSERT_EQ(0, status_of(real, &folder));
  const int in = open_regular_in(real, "a.f", &original);
  ASSERT_GE(in, 0);
  close_file(in);
  for (const bool changed : {false, true}) {
    SCOPED_TRACE(changed ? "changed" : "unchanged");
    TemporaryFile pending;
    ASSERT_EQ(0, create_temporary_in(real, folder, original.mode, &pending));
    ASSERT_EQ(3, write_file(pending.fd, "new", 3));
    ASSERT_EQ(0, set_temporary_attributes(pending, original, true, false));
    ASSERT_EQ(0, name_and_close_temporary(&pending));
    ASSERT_FALSE(pending.named.empty());
    if (changed) testing::write_file(dir.path("real/a.f"), "edited meanwhile");
    const int renamed = rename_temporary_over(&pending, "a.f", original);
    if (changed) {
      EXPECT_EQ(-1, renamed);
      EXPECT_EQ(EAGAIN, errno);
      EXPECT_EQ("edited meanwhile", read_file(dir.path("real/a.f")));
    } else {
      EXPECT_EQ(0, renamed);
      EXPECT_EQ("new", read_file(dir.path("real/a.f")));
      ASSERT_EQ(0, status_of_path(dir.path("real/a.f").c_str(), false, &original));
    }
    std::size_t names = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path("real"))) ++names;
    EXPECT_EQ(1u, names) << "a pending file was left";
  }
  close_file(real);
  close_file(top);
}

// A folder's listing, read through its descriptor, names every entry once
// however many blocks of names it takes, and a kind it tells is the kind
// the entry's status tells.
TEST(FileSystem, ListingThroughAFolderDescriptorNamesEachEntryWithItsKind) {
  if (!directory_descriptors_supported()) GTEST_SKIP() << "no folder descriptors on this system";
  TempDir dir;
  std::filesystem::create_directory(dir.path("list"));
  std::filesystem::create_directory(dir.path("list/sub"));
  std::filesystem::create_directory_symlink("sub", dir.path("list/link"));
  std::vector<std::string> expected = {"link", "sub"};
  // Long names, so that the listing fills several blocks.
  for (int i = 0; i < 1500; ++i) {
    const std::string name = std::string(120, 'n') + std::to_string(i) + ".f";
    testing::write_file(dir.path("list/" + name), "");
    expected.push_back(name);
  }
  const int folder = open_directory_path(dir.path("list").c_str());
  ASSERT_GE(folder, 0);
  std::vector<ListedName> listed;
  ASSERT_EQ(0, list_directory_in(folder, &listed));
  std::vector<std::string> names;
  for (const ListedName& entry : listed) {
    names.push_back(entry.name);
    if (!entry.kind_known) continue;
    FileStatus status;
    ASSERT_EQ(0, status_in(folder, entry.name.c_str(), false, &status));
    EXPECT_EQ(status.identity.kind, entry.kind) << entry.name;
  }
  close_file(folder);
  std::sort(names.begin(), names.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(expected, names);
}

// The open-file limit is what the process may hold, and a thread-safe
// error text names the error.
TEST(FileSystem, OpenFileLimitAndErrorText) {
  EXPECT_GE(open_file_limit(), 3u);
  EXPECT_NE(std::string(), error_text(ENOENT));
}

}  // namespace
}  // namespace tab2fixed
