// Folders held by descriptor, so that a walk and the writes that follow it
// go where the walk went: each folder is opened relative to its parent,
// never through a symbolic link, and each file is opened, named and
// renamed relative to its folder's descriptor. A folder swapped for a link
// meanwhile is then refused, never followed. Built on POSIX; on Windows
// each call fails with ENOSYS and folder_descriptors_supported() says so.
#pragma once

#include <string>
#include <vector>

#include "textio/file_system.h"
#include "textio/tree_writes.h"

namespace tab2fixed {

// True where the calls below are built.
bool folder_descriptors_supported();

// Opens the folder at `path`, following symbolic links in it (a path the
// user named); returns the descriptor, which close_file() closes, or -1
// with errno set.
int open_folder_path(const char* path);

// Opens the folder `name` in the folder open on `folder`, refusing a
// symbolic link (ELOOP or ENOTDIR) and anything but a folder; returns the
// descriptor, or -1 with errno set.
int open_folder_in(int folder, const char* name);

// Sets *names to the names in the folder open on `folder`, without "." and
// "..", in no particular order; returns 0, or -1 with errno set.
int list_folder_in(int folder, std::vector<std::string>* names);

// Learns the status of `name` in the folder open on `folder`, of a
// symbolic link itself unless `follow_links`; returns 0, or -1 with errno set.
int status_in(int folder, const char* name, bool follow_links, FileStatus* status);

// Opens the regular file `name` in the folder open on `folder` for
// reading, following no symbolic link and never blocking on a FIFO;
// returns the descriptor and its status in *status, or -1 with errno set
// (EINVAL for a file that is not a regular one).
int open_regular_in(int folder, const char* name, FileStatus* status);

// Opens `name` in the folder open on `folder` for reading as
// open_regular_in() does, but without learning its status, for a caller
// that knows it from the walk and checks the name again before it
// replaces the file; returns the descriptor, or -1 with errno set.
int open_known_in(int folder, const char* name);

// Makes a pending file (see PendingFile) in the folder open on `folder`,
// of status `folder_status`, with the permission bits of `mode` that the
// creation mask lets through (set-id and sticky bits aside); the folder
// must stay open until the file is committed or discarded, its names
// then relative to that descriptor. The pending file's owner, group and
// mode are known then, so that set_pending_attributes() asks nothing.
// Returns 0, or -1 with errno set.
int create_pending_in(int folder, const FileStatus& folder_status, std::uint32_t mode, PendingFile* pending);

}  // namespace tab2fixed
