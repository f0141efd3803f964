// Directory descriptors on POSIX: openat() and fstatat() relative to a
// directory's descriptor, with O_NOFOLLOW where a link must be refused.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "textio/directory_descriptors.h"
#include "textio/posix_calls.h"

// glibc declares getdents64() from 2.30 on; elsewhere a listing is read
// through a descriptor of its own.
#if defined(__linux__) && defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 30))
#define LISTS_BY_GETDENTS 1
#endif

namespace tab2fixed {

using posix::kept_if_regular;
using posix::retried;
using posix::to_timespec;
using posix::under_free_name;

namespace {

// The kind of file a listing's type field `type` tells; false when it tells
// none (DT_UNKNOWN: the file system keeps no kinds in its folders).
bool listed_kind(unsigned char type, FileKind* kind) {
#if defined(DT_UNKNOWN)
  switch (type) {
    case DT_REG: *kind = FileKind::regular; return true;
    case DT_DIR: *kind = FileKind::directory; return true;
    case DT_LNK: *kind = FileKind::symbolic_link; return true;
    case DT_CHR: *kind = FileKind::character_device; return true;
    case DT_BLK: *kind = FileKind::block_device; return true;
    case DT_FIFO: *kind = FileKind::fifo; return true;
    case DT_SOCK: *kind = FileKind::socket; return true;
    default: return false;
  }
#else
  (void)type;
  (void)kind;
  return false;
#endif
}

// Appends `name`, of the listing's type field `type`, to *names.
void add_listed(const char* name, unsigned char type, std::vector<ListedName>* names) {
  ListedName& listed = names->emplace_back();
  listed.name = name;
  listed.kind_known = listed_kind(type, &listed.kind);
}

}  // namespace

bool directory_descriptors_supported() { return true; }

int open_directory_path(const char* path) {
  return retried([&] { return ::open(path, O_RDONLY | O_DIRECTORY | O_NOCTTY | O_CLOEXEC); });
}

int open_directory_in(int directory, const char* name) {
  return retried(
      [&] { return ::openat(directory, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC); });
}

int list_directory_in(int directory, std::vector<ListedName>* names) {
  names->clear();
#if defined(LISTS_BY_GETDENTS)
  // The listing is read through the descriptor itself: one call a block
  // of names and one more for the end, where a listing of its own would
  // cost a second descriptor and its status.
  alignas(struct dirent64) char block[32 * 1024];
  for (;;) {
    const ssize_t got = retried([&] { return ::getdents64(directory, block, sizeof block); });
    if (got < 0) return -1;
    if (got == 0) return 0;
    for (ssize_t at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const struct dirent64*>(block + at);
      at += entry->d_reclen;
      if (!posix::names_itself_or_parent(entry->d_name)) add_listed(entry->d_name, entry->d_type, names);
    }
  }
#else
  // The listing takes a descriptor of its own, which closedir() closes.
  const int own = retried([&] { return ::openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (own < 0) return -1;
  DIR* listing = ::fdopendir(own);
  if (listing == nullptr) {
    const int error = errno;
    ::close(own);
    errno = error;
    return -1;
  }
  return posix::take_entries(listing, [names](const struct dirent& entry) {
#if defined(DT_UNKNOWN)
    add_listed(entry.d_name, entry.d_type, names);
#else
    add_listed(entry.d_name, 0, names);
#endif
  });
#endif
}

int status_in(int directory, const char* name, bool follow_links, FileStatus* status) {
  struct stat from;
  if (retried([&] { return ::fstatat(directory, name, &from, follow_links ? 0 : AT_SYMLINK_NOFOLLOW); }) < 0) return -1;
  posix::fill_status(from, status);
  return 0;
}

int open_regular_in(int directory, const char* name, FileStatus* status) {
  return kept_if_regular(open_known_in(directory, name), status);
}

int open_known_in(int directory, const char* name) {
  return retried([&] { return ::openat(directory, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); });
}

int create_temporary_in(int directory, const FileStatus& directory_status, std::uint32_t mode, TemporaryFile* pending) {
  *pending = TemporaryFile{};
  pending->folder_fd = directory;
  // Made with the bits it will have, so that no fchmod is needed after;
  // no one may read it wider than its original before it is whole.
  const mode_t bits = static_cast<mode_t>(mode & 0777 & ~creation_mask());
  static const uid_t owner = ::geteuid();
  static const gid_t group = ::getegid();
  pending->made_known = true;
  pending->owner = static_cast<std::uint32_t>(owner);
  // A directory with the set-group-ID bit gives new files its group.
  pending->group = (directory_status.mode & S_ISGID) != 0 ? directory_status.group : static_cast<std::uint32_t>(group);
  pending->mode = static_cast<std::uint32_t>(bits);
  pending->fd = retried([&] { return ::openat(directory, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, bits); });
  if (pending->fd >= 0) return 0;
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return -1;
  return under_free_name("", &pending->named, [&](const char* name) {
    pending->fd =
        retried([&] { return ::openat(directory, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, bits); });
    return pending->fd < 0 ? -1 : 0;
  });
}

namespace {

// Makes a name in the directory open on `directory` with `make` under a
// random name, then renames it over `name`; returns 0, or -1 with errno set.
template <typename Make>
int make_then_rename_in(int directory, const char* name, Make make) {
  std::string named;
  if (under_free_name("", &named, make) < 0) return -1;
  if (retried([&] { return ::renameat(directory, named.c_str(), directory, name); }) == 0) return 0;
  const int error = errno;
  ::unlinkat(directory, named.c_str(), 0);
  errno = error;
  return -1;
}

}  // namespace

int make_directory_in(int directory, const char* name, std::uint32_t mode) {
  return retried([&] { return ::mkdirat(directory, name, static_cast<mode_t>(mode)); });
}

int make_symbolic_link_in(const char* target, int directory, const char* name) {
  return make_then_rename_in(directory, name, [&](const char* made) { return ::symlinkat(target, directory, made); });
}

int make_hard_link_in(int from, const char* existing, int to, const char* name) {
  // A rename between two names of one file does nothing, and would leave
  // the random name behind: a link that is there already is kept.
  struct stat one, other;
  if (::fstatat(from, existing, &one, AT_SYMLINK_NOFOLLOW) == 0 &&
      ::fstatat(to, name, &other, AT_SYMLINK_NOFOLLOW) == 0 && one.st_dev == other.st_dev &&
      one.st_ino == other.st_ino) {
    return 0;
  }
  return make_then_rename_in(to, name, [&](const char* made) {
    return retried([&] { return ::linkat(from, existing, to, made, 0); });
  });
}

int set_times_in(int directory, const char* name, const FileTime& accessed, const FileTime& modified) {
  const struct timespec times[2] = {to_timespec(accessed), to_timespec(modified)};
  return retried([&] { return ::utimensat(directory, name, times, AT_SYMLINK_NOFOLLOW); });
}

int set_directory_mode_and_times(int directory, std::uint32_t mode, const FileTime& accessed,
                                 const FileTime& modified) {
  if (retried([&] { return ::fchmod(directory, static_cast<mode_t>(mode)); }) < 0) return -1;
  const struct timespec times[2] = {to_timespec(accessed), to_timespec(modified)};
  return retried([&] { return ::futimens(directory, times); });
}

}  // namespace tab2fixed
