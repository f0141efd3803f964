#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "textio/file_system.h"
#include "textio/standard_names.h"

namespace tab2fixed {
namespace {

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

FileKind kind_of(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::regular;
  if (S_ISDIR(mode)) return FileKind::directory;
  if (S_ISCHR(mode)) return FileKind::character_device;
  if (S_ISBLK(mode)) return FileKind::block_device;
  if (S_ISFIFO(mode)) return FileKind::fifo;
  if (S_ISSOCK(mode)) return FileKind::socket;
  return FileKind::other;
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

int open_for_reading(const char* path, bool* inherited) { return open_path(path, O_RDONLY, inherited); }

int open_for_writing(const char* path, bool* inherited) { return open_path(path, O_WRONLY | O_CREAT, inherited); }

int identify(int fd, FileIdentity* identity) {
  struct stat status;
  int result;
  do {
    result = ::fstat(fd, &status);
  } while (result < 0 && errno == EINTR);
  if (result < 0) return -1;
  identity->device = static_cast<std::uint64_t>(status.st_dev);
  identity->inode = static_cast<std::uint64_t>(status.st_ino);
  identity->kind = kind_of(status.st_mode);
  return 0;
}

bool is_same_file(const FileIdentity& a, const FileIdentity& b) {
  if (a.kind == FileKind::character_device || a.kind == FileKind::socket) return false;
  return a.device == b.device && a.inode == b.inode;
}

std::ptrdiff_t read_file(int fd, void* buffer, std::size_t size) {
  ssize_t got;
  do {
    got = ::read(fd, buffer, size);
  } while (got < 0 && errno == EINTR);
  return got;
}

std::ptrdiff_t write_file(int fd, const void* buffer, std::size_t size) {
  ssize_t stored;
  do {
    stored = ::write(fd, buffer, size);
  } while (stored < 0 && errno == EINTR);
  return stored;
}

int truncate_file(int fd) {
  int result;
  do {
    result = ::ftruncate(fd, 0);
  } while (result < 0 && errno == EINTR);
  return result;
}

// A close is not retried after EINTR: the descriptor is gone either way.
int close_file(int fd) { return ::close(fd); }

bool is_folder(const char* path) {
  struct stat status;
  return ::stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

const char* error_text(int error) { return std::strerror(error); }

int use_text_line_ends(int) { return 0; }

bool is_terminal(int fd) { return isatty(fd) == 1; }

bool enable_terminal_colours(int fd) { return is_terminal(fd); }

std::string current_folder() {
  std::string folder(256, '\0');
  while (getcwd(folder.data(), folder.size()) == nullptr) {
    if (errno != ERANGE || folder.size() > (1u << 20)) return std::string();
    folder.resize(folder.size() * 2);
  }
  folder.resize(std::strlen(folder.c_str()));
  return folder;
}

bool paths_have_drives() { return false; }

}  // namespace tab2fixed
