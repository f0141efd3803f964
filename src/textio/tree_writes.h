// The calls that rewrite a tree of files in place: files opened without
// following links, links and directories made, and pending files that take
// their destination's name only once they are whole, with their
// attributes, syncs and renames. Built on POSIX only: on Windows each call
// fails with ENOSYS, and tree_writes_supported() says so before anything
// is tried.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "textio/file_system.h"

namespace tab2fixed {

// True where the calls below are built (POSIX); false on Windows, where
// each fails with ENOSYS.
bool tree_writes_supported();

// Opens the existing regular file at `path` for reading, following no
// symbolic link in its last part and never blocking on a FIFO or device;
// returns the descriptor and its status in *status, or -1 with errno set
// (EINVAL for a file that is not a regular one).
int open_regular_for_reading(const char* path, FileStatus* status);

// Reads at most `size` bytes at `offset` without moving the file's
// position; returns how many, 0 at the end, or -1 with errno set.
std::ptrdiff_t read_file_at(int fd, void* buffer, std::size_t size, std::int64_t offset);

// The canonical absolute path of an existing file, every symbolic link
// resolved, into *resolved; returns 0, or -1 with errno set.
int resolve_path(const char* path, std::string* resolved);

// The text of the symbolic link at `path` into *target; returns 0, or -1
// with errno set.
int read_link(const char* path, std::string* target);

// Makes a symbolic link at `path` holding `target`, in one step replacing
// a file or link there, never a directory; returns 0, or -1 with errno set.
int make_symbolic_link(const char* target, const char* path);

// Makes `path` a further name of the file at `existing`, following a link
// at neither, in one step replacing a file or link at `path`, never a
// directory; returns 0, or -1 with errno set.
int make_hard_link(const char* existing, const char* path);

// Makes the directory `path` with the permission bits `mode`, less those of
// the process's mask; returns 0, or -1 with errno set (EEXIST when
// anything is there).
int make_directory(const char* path, std::uint32_t mode);

// Sets the permission bits of the file at `path` (a directory); returns 0,
// or -1 with errno set.
int set_path_mode(const char* path, std::uint32_t mode);

// Sets the access and modification times of `path`, of a symbolic link
// itself and not the file it names; returns 0, or -1 with errno set.
int set_path_times(const char* path, const FileTime& accessed, const FileTime& modified);

// A file being written to take a name only once it is whole: a file with
// no name where the system has them (a killed run leaves nothing), else
// one made exclusively under a random name beside its destination.
struct TemporaryFile {
  int fd = -1;
  std::string named;   // the random name it has, or empty while it has none
  std::string folder;  // the directory it was made in, known by its path
  int folder_fd = -1;  // or by this descriptor (not the pending file's), its names then relative to it
  // What it was made with, when known without asking: its owner and
  // group, and its permission bits.
  bool made_known = false;
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
  std::uint32_t mode = 0;
};

// The prefix of a pending file's random name, which a later run
// recognises as left by an earlier one: a whole conversion.
inline constexpr char TEMPORARY_PREFIX[] = ".tab2fixed-";

// The process's file creation mask; learnt on the first call, which must
// come before any other thread makes files.
std::uint32_t creation_mask();

// Makes a pending file in the directory of `destination`, readable and
// writable by its owner only; returns 0, or -1 with errno set.
int create_temporary(const char* destination, TemporaryFile* pending);

// Gives `pending` the mode, and when asked the owner and group (which may
// then fail with EPERM) and the times, of `status`; returns 0, or -1.
int set_temporary_attributes(const TemporaryFile& pending, const FileStatus& status, bool owner, bool times);

// Copies every extended attribute of the file open on `from` (its ACL
// among them) to the file open on `to`; returns 0, or -1 with errno set:
// ENOTSUP when a file system refuses them, EPERM when a name may not be
// set by this process, others when a call fails. A file without any costs
// one call.
int copy_extended_attributes(int from, int to);

// Asks the device to begin storing what was written to `pending`, without
// waiting (a hint where the system has no such call); returns 0, or -1.
int start_write_out(const TemporaryFile& pending);

// Forces what was written to `pending` to the device; returns 0, or -1.
int sync_temporary(const TemporaryFile& pending);

// Gives `pending` the name `destination`, in one step as seen by anyone
// else: a file there, never a directory, is replaced, a symbolic link there
// replaced and not followed. Closes the file either way; on failure no
// new name is left behind. Returns 0, or -1 with errno set.
int commit_temporary(TemporaryFile* pending, const char* destination);

// Closes and removes `pending`, if it is still open, and its name if it
// has one.
void discard_temporary(TemporaryFile* pending);

// Gives the whole `pending` a random name beside its destination, if it
// has none yet, and closes it, so that a batch of files holds no
// descriptor while it waits for its sync; returns 0, or -1 with errno set,
// `pending` then discarded.
int name_and_close_temporary(TemporaryFile* pending);

// True where one call stores every file of a file system at once
// (syncfs); elsewhere each file is synced by itself before it is named.
bool syncs_whole_file_systems();

// Opens the directory open on `directory` again, to sync its file system
// later: opened before the files of a batch are written, so that a failure to
// store any of them is reported to it. Returns the descriptor, which
// close_file() closes, or -1 with errno set.
int open_directory_to_sync(int directory);

// Forces everything written on the file system that holds the directory open
// on `fd` to the device; returns 0, or -1 with errno set (ENOSYS where
// syncs_whole_file_systems() is false).
int sync_file_system(int fd);

// Forces the named, closed `pending` to the device by itself; returns 0,
// or -1 with errno set.
int sync_named_temporary(const TemporaryFile& pending);

// Renames the named, closed `pending` over `destination` (a name in its
// directory when that is known by a descriptor), unless the file there is no
// longer `expected` (another inode, size or time: changed during the run),
// which fails with EAGAIN. On failure the name is removed. Returns 0, or
// -1 with errno set.
int rename_temporary_over(TemporaryFile* pending, const char* destination, const FileStatus& expected);

}  // namespace tab2fixed
