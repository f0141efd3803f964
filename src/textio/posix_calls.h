// What the POSIX sources of the system layer share: the one retry of a
// call that a signal interrupted, the status as the system gives it turned
// into a FileStatus, and the random names of pending files. Included by
// those sources only.
#pragma once

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <ctime>
#include <string>
#include <vector>

#include "textio/file_system.h"

namespace tab2fixed::posix {

// Runs `call` again for as long as it fails with EINTR. Not for close(),
// whose descriptor is gone after EINTR all the same.
template <typename Call>
auto retried(Call call) {
  decltype(call()) result;
  do {
    result = call();
  } while (result < 0 && errno == EINTR);
  return result;
}

// The kind of file that the mode bits `mode` tell.
FileKind kind_of(mode_t mode);

// Fills *status from what stat() gave.
void fill_status(const struct stat& from, FileStatus* status);

// `time` as the system's calls take it.
struct timespec to_timespec(const FileTime& time);

// Keeps `fd`, the result of an open(), when it is a regular file: returns
// it with its status in *status; else closes it and returns -1 with errno
// set (EINVAL for a file that is not a regular one).
int kept_if_regular(int fd, FileStatus* status);

// True for "." and "..", which every listing holds.
inline bool names_itself_or_parent(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Hands each entry of the listing `directory` but "." and ".." to
// `take(const dirent&)`, then closes the listing; returns 0, or -1 with
// errno set when a read failed.
template <typename Take>
int take_entries(DIR* directory, Take take) {
  int error = 0;
  for (;;) {
    errno = 0;
    const struct dirent* entry = ::readdir(directory);
    if (entry == nullptr) {
      error = errno;
      break;
    }
    if (!names_itself_or_parent(entry->d_name)) take(*entry);
  }
  ::closedir(directory);
  errno = error;
  return error == 0 ? 0 : -1;
}

// Appends the names in the listing `directory`, without "." and "..", to
// *names, and closes the listing; returns 0, or -1 with errno set.
int read_names(DIR* directory, std::vector<std::string>* names);

// A name no one can guess beforehand, for a pending file beside its
// destination, beginning with TEMPORARY_PREFIX.
std::string random_name();

// Tries random names in `directory` (relative names when it is empty) until
// one is free, `make` making the file under each and returning 0, or -1
// with errno set (EEXIST: the name is taken); sets *named to the name made
// and returns 0, or -1 with errno set.
template <typename Make>
int under_free_name(const std::string& directory, std::string* named, Make make) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string path = directory.empty() ? random_name() : directory + "/" + random_name();
    if (make(path.c_str()) == 0) {
      *named = path;
      return 0;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

}  // namespace tab2fixed::posix
