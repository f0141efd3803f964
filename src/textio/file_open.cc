/*
 * Opens paths, or duplicates a descriptor the process already holds when the path names one, and
 * compares open files by device and inode. hold_standard_descriptors() has to run before other
 * files are opened, or one of them could land on 0, 1 or 2. The descriptor from open_path() can go
 * to identify(), and two identities learnt that way to is_same_file().
 */
#include "textio/file_open.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tab2fixed {
namespace {

// The descriptor that a /dev/std* or /dev/fd/N path names, or -1 for any
// other path.
int named_descriptor(const char* path) {
  if (std::strcmp(path, "/dev/stdin") == 0) return 0;
  if (std::strcmp(path, "/dev/stdout") == 0) return 1;
  if (std::strcmp(path, "/dev/stderr") == 0) return 2;
  constexpr const char FD_PREFIX[] = "/dev/fd/";
  if (std::strncmp(path, FD_PREFIX, sizeof FD_PREFIX - 1) != 0) return -1;
  const char* digits = path + sizeof FD_PREFIX - 1;
  if (*digits == '\0') return -1;
  long fd = 0;
  for (const char* d = digits; *d != '\0'; ++d) {
    // The limit is tested before the digit is added, so the largest number let through is
    // 10000009, which fits an int. The digits "12" go 0, 1, 12, while "1x" gives -1 and the path
    // is opened as an ordinary one.
    if (*d < '0' || *d > '9' || fd > 1000000) return -1;
    fd = fd * 10 + (*d - '0');
  }
  return static_cast<int>(fd);
}

}  // namespace

int hold_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // open() takes the lowest free descriptor, which is this one; any other
    // means that this one was open after all.
    int held = ::open("/dev/null", O_RDWR);
    if (held < 0) return -1;
    if (held != fd) ::close(held);
  }
  return 0;
}

int open_path(const char* path, int flags, bool* inherited) {
  *inherited = false;
  if (int held = named_descriptor(path); held >= 0) {
    *inherited = true;
    return ::fcntl(held, F_DUPFD_CLOEXEC, 0);
  }
  int fd;
  do {
    fd = ::open(path, flags | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

int identify(int fd, FileIdentity* identity) {
  struct stat status;
  int result;
  do {
    result = ::fstat(fd, &status);
  } while (result < 0 && errno == EINTR);
  if (result < 0) return -1;
  identity->device = status.st_dev;
  identity->inode = status.st_ino;
  identity->mode = status.st_mode;
  return 0;
}

bool is_same_file(const FileIdentity& a, const FileIdentity& b) {
  if (S_ISCHR(a.mode) || S_ISSOCK(a.mode)) return false;
  return a.device == b.device && a.inode == b.inode;
}

}  // namespace tab2fixed
