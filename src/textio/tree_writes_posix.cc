// The tree writes on POSIX: pending files without a name (O_TMPFILE) where
// the file system has them, named by linkat() once whole, and renamed over
// their destination by renameat().
#include <fcntl.h>
#include <sys/stat.h>
#ifdef __linux__
#include <sys/xattr.h>
#endif
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "textio/posix_calls.h"
#include "textio/tree_writes.h"

namespace tab2fixed {

namespace posix {

// The clock, the process and a count, stirred. A name that is taken all
// the same is never used (see under_free_name()), only passed over.
std::string random_name() {
  static std::atomic<std::uint64_t> count{0};
  static const pid_t process = ::getpid();
  struct timespec now;
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  std::uint64_t x = static_cast<std::uint64_t>(now.tv_nsec) ^ (static_cast<std::uint64_t>(now.tv_sec) << 30) ^
                    (static_cast<std::uint64_t>(process) << 44) ^ (count.fetch_add(1) * 0x9E3779B97F4A7C15ull);
  // splitmix64: every bit of the input moves every bit of the name.
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  x ^= x >> 31;
  static const char LETTERS[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string name = TEMPORARY_PREFIX;
  for (int i = 0; i < 12; ++i, x /= 36) name += LETTERS[x % 36];
  return name;
}

}  // namespace posix

using posix::kept_if_regular;
using posix::retried;
using posix::to_timespec;
using posix::under_free_name;

namespace {

// The directory part of `path`: "." for a bare name, "/" for a name at the
// root.
std::string folder_of(const char* path) {
  const char* slash = std::strrchr(path, '/');
  if (slash == nullptr) return ".";
  if (slash == path) return "/";
  return std::string(path, static_cast<std::size_t>(slash - path));
}

// Gives the nameless file `fd` the name `path`: by the descriptor itself
// where the process may, else through /proc.
int link_nameless(int fd, int at, const char* path) {
  if (retried([&] { return ::linkat(fd, "", at, path, AT_EMPTY_PATH); }) == 0) return 0;
  if (errno != ENOENT && errno != EPERM && errno != EINVAL) return -1;
  char by_descriptor[64];
  std::snprintf(by_descriptor, sizeof by_descriptor, "/proc/self/fd/%d", fd);
  return retried([&] { return ::linkat(AT_FDCWD, by_descriptor, at, path, AT_SYMLINK_FOLLOW); });
}

// The directory a pending file's names are relative to: its descriptor, or
// the current directory for a pending file known by paths.
int at_folder(const TemporaryFile& pending) { return pending.folder_fd >= 0 ? pending.folder_fd : AT_FDCWD; }

// Gives `pending` a random name beside its destination, if it has none
// yet, and closes it either way; returns 0, or the errno of the first
// failure.
int named_and_closed(TemporaryFile* pending) {
  int error = 0;
  if (pending->named.empty() &&
      under_free_name(pending->folder, &pending->named,
                      [&](const char* path) { return link_nameless(pending->fd, at_folder(*pending), path); }) < 0) {
    error = errno;
  }
  if (::close(pending->fd) < 0 && error == 0) error = errno;
  pending->fd = -1;
  return error;
}

// Makes a name with `make` under a random name beside `path`, then renames
// it over `path`, so that `path` never stands missing or half made.
template <typename Make>
int make_then_rename(const char* path, Make make) {
  std::string named;
  if (under_free_name(folder_of(path), &named, make) < 0) return -1;
  if (retried([&] { return ::rename(named.c_str(), path); }) == 0) return 0;
  const int error = errno;
  ::unlink(named.c_str());
  errno = error;
  return -1;
}

}  // namespace

bool tree_writes_supported() { return true; }

int open_regular_for_reading(const char* path, FileStatus* status) {
  return kept_if_regular(
      retried([&] { return ::open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); }), status);
}

std::ptrdiff_t read_file_at(int fd, void* buffer, std::size_t size, std::int64_t offset) {
  return retried([&] { return ::pread(fd, buffer, size, static_cast<off_t>(offset)); });
}

int resolve_path(const char* path, std::string* resolved) {
  char* result = ::realpath(path, nullptr);
  if (result == nullptr) return -1;
  *resolved = result;
  std::free(result);
  return 0;
}

int read_link(const char* path, std::string* target) {
  std::string text(256, '\0');
  for (;;) {
    const ssize_t length = ::readlink(path, text.data(), text.size());
    if (length < 0) return -1;
    if (static_cast<std::size_t>(length) < text.size()) {
      text.resize(static_cast<std::size_t>(length));
      *target = text;
      return 0;
    }
    text.resize(text.size() * 2);
  }
}

int make_symbolic_link(const char* target, const char* path) {
  return make_then_rename(path, [&](const char* name) { return ::symlink(target, name); });
}

int make_hard_link(const char* existing, const char* path) {
  // A rename between two names of one file does nothing, and would leave
  // the random name behind: a link that is there already is kept.
  struct stat from, to;
  if (::lstat(existing, &from) == 0 && ::lstat(path, &to) == 0 && from.st_dev == to.st_dev &&
      from.st_ino == to.st_ino) {
    return 0;
  }
  return make_then_rename(path, [&](const char* name) {
    return retried([&] { return ::linkat(AT_FDCWD, existing, AT_FDCWD, name, 0); });
  });
}

int make_directory(const char* path, std::uint32_t mode) { return ::mkdir(path, static_cast<mode_t>(mode)); }

int set_path_mode(const char* path, std::uint32_t mode) {
  return retried([&] { return ::chmod(path, static_cast<mode_t>(mode)); });
}

int set_path_times(const char* path, const FileTime& accessed, const FileTime& modified) {
  const struct timespec times[2] = {to_timespec(accessed), to_timespec(modified)};
  return retried([&] { return ::utimensat(AT_FDCWD, path, times, AT_SYMLINK_NOFOLLOW); });
}

std::uint32_t creation_mask() {
  static const std::uint32_t mask = [] {
    const mode_t old = ::umask(077);
    ::umask(old);
    return static_cast<std::uint32_t>(old);
  }();
  return mask;
}

int create_temporary(const char* destination, TemporaryFile* pending) {
  *pending = TemporaryFile{};
  pending->folder = folder_of(destination);
  // A file without a name vanishes with the process that made it, however
  // the process ends. File systems without them get a random name.
  pending->fd = retried([&] { return ::open(pending->folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600); });
  if (pending->fd >= 0) return 0;
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return -1;
  return under_free_name(pending->folder, &pending->named, [&](const char* path) {
    pending->fd = retried([&] { return ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600); });
    return pending->fd < 0 ? -1 : 0;
  });
}

int set_temporary_attributes(const TemporaryFile& pending, const FileStatus& status, bool owner, bool times) {
  // The owner first: a change of owner clears the set-id bits.
  if (owner) {
    FileStatus now;
    if (pending.made_known) {
      now.owner = pending.owner;
      now.group = pending.group;
    } else if (status_of(pending.fd, &now) < 0) {
      return -1;
    }
    if ((now.owner != status.owner || now.group != status.group) &&
        retried([&] { return ::fchown(pending.fd, status.owner, status.group); }) < 0) {
      return -1;
    }
  }
  // A change of owner clears the set-id bits; a mode the file was made
  // with, and kept, needs no call.
  const bool owner_changed = owner && pending.made_known && (pending.owner != status.owner || pending.group != status.group);
  if ((!pending.made_known || owner_changed || pending.mode != status.mode) &&
      retried([&] { return ::fchmod(pending.fd, static_cast<mode_t>(status.mode)); }) < 0) {
    return -1;
  }
  if (times) {
    const struct timespec stamps[2] = {to_timespec(status.accessed), to_timespec(status.modified)};
    if (retried([&] { return ::futimens(pending.fd, stamps); }) < 0) return -1;
  }
  return 0;
}

int copy_extended_attributes(int from, int to) {
#ifdef __linux__
  std::vector<char> names(4096);
  ssize_t length;
  for (;;) {
    length = retried([&] { return ::flistxattr(from, names.data(), names.size()); });
    if (length >= 0) break;
    if (errno == ENOTSUP) return 0;  // none where the source has none
    if (errno != ERANGE) return -1;
    names.resize(names.size() * 4);
  }
  std::vector<char> value(4096);
  for (ssize_t at = 0; at < length; at += static_cast<ssize_t>(std::strlen(names.data() + at)) + 1) {
    const char* name = names.data() + at;
    ssize_t size;
    for (;;) {
      size = retried([&] { return ::fgetxattr(from, name, value.data(), value.size()); });
      if (size >= 0) break;
      if (errno == ENODATA) break;  // gone since it was listed
      if (errno != ERANGE) return -1;
      value.resize(value.size() * 4);
    }
    if (size < 0) continue;
    if (retried([&] { return ::fsetxattr(to, name, value.data(), static_cast<std::size_t>(size), 0); }) < 0) {
      if (errno == EOPNOTSUPP) errno = ENOTSUP;
      return -1;
    }
  }
  return 0;
#else
  (void)from;
  (void)to;
  return 0;
#endif
}

int start_write_out(const TemporaryFile& pending) {
#ifdef SYNC_FILE_RANGE_WRITE
  return retried([&] { return ::sync_file_range(pending.fd, 0, 0, SYNC_FILE_RANGE_WRITE); });
#else
  (void)pending;
  return 0;
#endif
}

int sync_temporary(const TemporaryFile& pending) { return retried([&] { return ::fsync(pending.fd); }); }

int commit_temporary(TemporaryFile* pending, const char* destination) {
  // The close is the last word on what was written: only after it does
  // the file take its name.
  int error = named_and_closed(pending);
  const int at = at_folder(*pending);
  if (error == 0 && retried([&] { return ::renameat(at, pending->named.c_str(), at, destination); }) < 0) {
    error = errno;
  }
  if (error == 0) {
    pending->named.clear();
    return 0;
  }
  if (!pending->named.empty()) ::unlinkat(at, pending->named.c_str(), 0);
  pending->named.clear();
  errno = error;
  return -1;
}

void discard_temporary(TemporaryFile* pending) {
  if (pending->fd >= 0) ::close(pending->fd);
  pending->fd = -1;
  if (!pending->named.empty()) ::unlinkat(at_folder(*pending), pending->named.c_str(), 0);
  pending->named.clear();
}

int name_and_close_temporary(TemporaryFile* pending) {
  const int error = named_and_closed(pending);
  if (error == 0) return 0;
  discard_temporary(pending);
  errno = error;
  return -1;
}

bool syncs_whole_file_systems() {
#ifdef __linux__
  return true;
#else
  return false;
#endif
}

int open_directory_to_sync(int directory) {
  return retried([&] { return ::openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
}

int sync_file_system(int fd) {
#ifdef __linux__
  return ::syncfs(fd);
#else
  (void)fd;
  errno = ENOSYS;
  return -1;
#endif
}

int sync_named_temporary(const TemporaryFile& pending) {
  const int fd = retried(
      [&] { return ::openat(at_folder(pending), pending.named.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC); });
  if (fd < 0) return -1;
  const int result = retried([&] { return ::fsync(fd); });
  const int error = errno;
  ::close(fd);
  errno = error;
  return result;
}

int rename_temporary_over(TemporaryFile* pending, const char* destination, const FileStatus& expected) {
  struct stat now;
  int error = 0;
  const int at = at_folder(*pending);
  if (retried([&] { return ::fstatat(at, destination, &now, AT_SYMLINK_NOFOLLOW); }) < 0) {
    error = errno;
  } else if (static_cast<std::uint64_t>(now.st_dev) != expected.identity.device ||
             static_cast<std::uint64_t>(now.st_ino) != expected.identity.inode ||
             static_cast<std::int64_t>(now.st_size) != expected.size ||
             now.st_mtim.tv_sec != expected.modified.seconds || now.st_mtim.tv_nsec != expected.modified.nanoseconds) {
    error = EAGAIN;
  } else if (retried([&] { return ::renameat(at, pending->named.c_str(), at, destination); }) < 0) {
    error = errno;
  }
  if (error == 0) {
    pending->named.clear();
    return 0;
  }
  discard_temporary(pending);
  errno = error;
  return -1;
}

}  // namespace tab2fixed
