// Directories held by descriptor, so that a walk and the writes that follow
// it go where the walk went: each directory is opened relative to its parent,
// never through a symbolic link, and each file is opened, named and renamed
// relative to its directory's descriptor. A directory swapped for a link
// meanwhile is then refused, never followed. Built on POSIX; on Windows each
// call fails with ENOSYS and directory_descriptors_supported() says so.
#pragma once

#include <string>
#include <vector>

#include "textio/file_system.h"
#include "textio/tree_writes.h"

namespace tab2fixed {

// True where the calls below are built.
bool directory_descriptors_supported();

// Opens the directory at `path`, following symbolic links in it (a path the
// user named); returns the descriptor, which close_file() closes, or -1
// with errno set.
int open_directory_path(const char* path);

// Opens the directory `name` in the directory open on `directory`, refusing a
// symbolic link (ELOOP or ENOTDIR) and anything but a directory; returns the
// descriptor, or -1 with errno set.
int open_directory_in(int directory, const char* name);

// A name listed in a directory, with the kind of file the listing tells
// where the file system tells it (without asking for a status).
struct ListedName {
  std::string name;
  FileKind kind = FileKind::other;
  bool kind_known = false;
};

// Sets *names to the names in the directory open on `directory`, without "."
// and "..", in no particular order, reading the listing through that
// descriptor itself where the system allows; returns 0, or -1 with errno set.
int list_directory_in(int directory, std::vector<ListedName>* names);

// Learns the status of `name` in the directory open on `directory`, of a
// symbolic link itself unless `follow_links`; returns 0, or -1 with errno set.
int status_in(int directory, const char* name, bool follow_links, FileStatus* status);

// Opens the regular file `name` in the directory open on `directory` for
// reading, following no symbolic link and never blocking on a FIFO;
// returns the descriptor and its status in *status, or -1 with errno set
// (EINVAL for a file that is not a regular one).
int open_regular_in(int directory, const char* name, FileStatus* status);

// Opens `name` in the directory open on `directory` for reading as
// open_regular_in() does, but without learning its status, for a caller
// that knows it from the walk and checks the name again before it
// replaces the file; returns the descriptor, or -1 with errno set.
int open_known_in(int directory, const char* name);

// Makes a pending file (see TemporaryFile) in the directory open on `directory`,
// of status `directory_status`, with the permission bits of `mode` that the
// creation mask lets through (set-id and sticky bits aside); the directory
// must stay open until the file is committed or discarded, its names
// then relative to that descriptor. The pending file's owner, group and
// mode are known then, so that set_temporary_attributes() asks nothing.
// Returns 0, or -1 with errno set.
int create_temporary_in(int directory, const FileStatus& directory_status, std::uint32_t mode, TemporaryFile* pending);

// Makes the directory `name` in the directory open on `directory`, with
// `mode` less the creation mask; returns 0, or -1 with errno set (EEXIST
// when the name is taken, by a link among others).
int make_directory_in(int directory, const char* name, std::uint32_t mode);

// Makes `name` in the directory open on `directory` a symbolic link holding
// `target`, made under a random name beside it and renamed over it, so that
// `name` never stands missing; returns 0, or -1 with errno set.
int make_symbolic_link_in(const char* target, int directory, const char* name);

// Makes `name` in the directory open on `to` a hard link to the file
// `existing` in the directory open on `from`, following no symbolic link
// and replacing what stands there in one step (a name of that file already
// is kept); returns 0, or -1 with errno set.
int make_hard_link_in(int from, const char* existing, int to, const char* name);

// Sets the access and modification times of `name` in the directory open
// on `directory`, of a symbolic link itself; returns 0, or -1 with errno set.
int set_times_in(int directory, const char* name, const FileTime& accessed, const FileTime& modified);

// Sets the mode, then the access and modification times, of the directory
// open on `directory` itself; returns 0, or -1 with errno set.
int set_directory_mode_and_times(int directory, std::uint32_t mode, const FileTime& accessed,
                                 const FileTime& modified);

}  // namespace tab2fixed
