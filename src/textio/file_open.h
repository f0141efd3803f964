// Opening the files of a run: paths, the descriptors the program already
// holds, and whether two open files are one.
#pragma once

#include <sys/types.h>

namespace tab2fixed {

// What tells one file from another: its device and inode, and its kind.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  mode_t mode = 0;
};

// Opens /dev/null on each of the descriptors 0, 1 and 2 that is closed, so
// that no file opened later takes a standard number; returns 0, or -1 when
// that fails.
int hold_standard_descriptors();

// Opens `path` with `flags` (O_CLOEXEC is added) and returns the descriptor,
// or -1 with errno set. "/dev/stdin", "/dev/stdout", "/dev/stderr" and
// "/dev/fd/N" name descriptors the program already holds: those are
// duplicated, never reopened, and *inherited is set so that the caller does
// not truncate them.
int open_path(const char* path, int flags, bool* inherited);

// Learns the identity of `fd` into *identity; returns 0, or -1 with errno set.
int identify(int fd, FileIdentity* identity);

// True when writing `b` would overwrite or feed the text read from `a`: the
// same device and inode, of any kind but a character device (a terminal,
// /dev/null) or a socket, whose two directions are separate streams.
bool is_same_file(const FileIdentity& a, const FileIdentity& b);

}  // namespace tab2fixed
