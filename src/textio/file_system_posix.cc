// The file layer on POSIX: open(), read() and write() on descriptors, each
// call retried when a signal interrupts it.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "textio/file_system.h"
#include "textio/posix_calls.h"
#include "textio/standard_names.h"

namespace tab2fixed {

namespace posix {

FileKind kind_of(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::regular;
  if (S_ISDIR(mode)) return FileKind::directory;
  if (S_ISCHR(mode)) return FileKind::character_device;
  if (S_ISBLK(mode)) return FileKind::block_device;
  if (S_ISFIFO(mode)) return FileKind::fifo;
  if (S_ISSOCK(mode)) return FileKind::socket;
  // Reached only for a status from lstat() or its like, since stat() and fstat() report what a
  // link leads to.
  if (S_ISLNK(mode)) return FileKind::symbolic_link;
  return FileKind::other;
}

void fill_status(const struct stat& from, FileStatus* status) {
  status->identity.device = static_cast<std::uint64_t>(from.st_dev);
  status->identity.inode = static_cast<std::uint64_t>(from.st_ino);
  status->identity.kind = kind_of(from.st_mode);
  // The mask drops the file type, which kind_of() has already read, and keeps the permission,
  // set-id and sticky bits: 0100644 becomes 0644.
  status->mode = static_cast<std::uint32_t>(from.st_mode & 07777);
  status->owner = static_cast<std::uint32_t>(from.st_uid);
  status->group = static_cast<std::uint32_t>(from.st_gid);
  status->links = static_cast<std::uint64_t>(from.st_nlink);
  status->size = static_cast<std::int64_t>(from.st_size);
  status->accessed = {static_cast<std::int64_t>(from.st_atim.tv_sec), static_cast<std::int64_t>(from.st_atim.tv_nsec)};
  status->modified = {static_cast<std::int64_t>(from.st_mtim.tv_sec), static_cast<std::int64_t>(from.st_mtim.tv_nsec)};
}

struct timespec to_timespec(const FileTime& time) {
  struct timespec result;
  result.tv_sec = static_cast<time_t>(time.seconds);
  result.tv_nsec = static_cast<long>(time.nanoseconds);
  return result;
}

int kept_if_regular(int fd, FileStatus* status) {
  // A failed open() may be passed straight in: its errno is still the one the caller sees.
  if (fd < 0) return -1;
  if (status_of(fd, status) < 0 || status->identity.kind != FileKind::regular) {
    const int error = status->identity.kind != FileKind::regular ? EINVAL : errno;
    ::close(fd);
    // close() may change errno, so the error is saved before it and put back after.
    errno = error;
    return -1;
  }
  return fd;
}

int read_names(DIR* directory, std::vector<std::string>* names) {
  // take_entries() closes the listing on success and on failure, so the caller must not use
  // `directory` again. The names are added to whatever *names already holds.
  return take_entries(directory, [names](const struct dirent& entry) { names->emplace_back(entry.d_name); });
}

}  // namespace posix

using posix::kind_of;
using posix::read_names;
using posix::retried;

namespace {

int open_path(const char* path, int flags, bool* inherited) {
  *inherited = false;
  if (int held = named_descriptor(path); held >= 0) {
    *inherited = true;
    // The duplicate shares its file offset and access mode with the held descriptor, so `flags`
    // has no effect here. It takes the lowest free number and is not passed on to programs that
    // are executed.
    return ::fcntl(held, F_DUPFD_CLOEXEC, 0);
  }
  // The mode 0666 counts only when O_CREAT makes a new file, and the process's creation mask then
  // takes bits away from it.
  return retried([&] { return ::open(path, flags | O_CLOEXEC, 0666); });
}

bool closed_standard[3] = {false, false, false};  // set once, before any thread starts

// strerror_r comes in two forms: the GNU one returns the text, the POSIX
// one fills the buffer and returns 0.
[[maybe_unused]] const char* text_of(char* result, const char*) { return result; }
// The return type of strerror_r() picks the overload at compile time, which leaves the other one
// unused on that platform. A nonzero result means the buffer may hold no usable text, hence the
// fixed words.
[[maybe_unused]] const char* text_of(int result, const char* buffer) { return result == 0 ? buffer : "Unknown error"; }

}  // namespace

int hold_standard_descriptors() {
  // The order must be ascending: once the lower numbers are held, a closed `fd` is the lowest free
  // one and open() lands on it. With 0 and 2 closed, the first open gives 0 and the next gives 2.
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // open() takes the lowest free descriptor, which is this one; any other
    // means that this one was open after all.
    int held = ::open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
    if (held < 0) return -1;
    if (held != fd) {
      ::close(held);
    } else {
      closed_standard[fd] = true;
    }
  }
  return 0;
}

// The range test comes first, so that a number outside 0 to 2 gives false and never indexes the
// array.
bool standard_descriptor_was_closed(int fd) { return fd >= 0 && fd <= 2 && closed_standard[fd]; }

int open_for_reading(const char* path, bool* inherited) { return open_path(path, O_RDONLY, inherited); }

// Without O_TRUNC the old contents survive the open, which leaves time to compare identities with
// is_same_file() before truncate_file() destroys them.
int open_for_writing(const char* path, bool* inherited) { return open_path(path, O_WRONLY | O_CREAT, inherited); }

int identify(int fd, FileIdentity* identity) {
  struct stat status;
  if (retried([&] { return ::fstat(fd, &status); }) < 0) return -1;
  identity->device = static_cast<std::uint64_t>(status.st_dev);
  identity->inode = static_cast<std::uint64_t>(status.st_ino);
  identity->kind = kind_of(status.st_mode);
  // st_size is a byte count of contents only for some kinds, so everything but a regular file
  // reports 0.
  identity->size = identity->kind == FileKind::regular ? static_cast<std::uint64_t>(status.st_size) : 0;
  return 0;
}

bool is_same_file(const FileIdentity& a, const FileIdentity& b) {
  // Testing `a` alone is enough: when device and inode agree, both identities are of one file and
  // so of one kind.
  if (a.kind == FileKind::character_device || a.kind == FileKind::socket) return false;
  return a.device == b.device && a.inode == b.inode;
}

std::ptrdiff_t read_file(int fd, void* buffer, std::size_t size) {
  return retried([&] { return ::read(fd, buffer, size); });
}

std::ptrdiff_t write_file(int fd, const void* buffer, std::size_t size) {
  // A short write is returned as it is, not completed here; the caller must go on from the byte
  // after the last one stored.
  return retried([&] { return ::write(fd, buffer, size); });
}

int truncate_file(int fd) {
  // The descriptor's offset does not move, so a cut after some writes would leave the next write
  // beyond the new end.
  return retried([&] { return ::ftruncate(fd, 0); });
}

// A close is not retried after EINTR: the descriptor is gone either way.
int close_file(int fd) { return ::close(fd); }

bool is_directory(const char* path) {
  struct stat status;
  // Any failure of stat(), a missing path included, reads as "not a directory".
  return ::stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

const char* error_text(int error) {
  thread_local char buffer[256];
  return text_of(::strerror_r(error, buffer, sizeof buffer), buffer);
}

int use_text_line_ends(int) { return 0; }

bool is_terminal(int fd) { return isatty(fd) == 1; }

bool enable_terminal_colours(int fd) { return is_terminal(fd); }

std::string current_directory() {
  std::string directory(256, '\0');
  while (getcwd(directory.data(), directory.size()) == nullptr) {
    // ERANGE alone means that the buffer is too small; it doubles from 256 bytes, and the last
    // size tried is 2 MiB. Any other error ends the search at once.
    if (errno != ERANGE || directory.size() > (1u << 20)) return std::string();
    directory.resize(directory.size() * 2);
  }
  // The buffer is larger than the path, so it is cut at the terminating NUL that getcwd() wrote.
  directory.resize(std::strlen(directory.c_str()));
  return directory;
}

bool paths_have_drives() { return false; }

int status_of_path(const char* path, bool follow_links, FileStatus* status) {
  struct stat from;
  if (retried([&] { return follow_links ? ::stat(path, &from) : ::lstat(path, &from); }) < 0) return -1;
  posix::fill_status(from, status);
  return 0;
}

int status_of(int fd, FileStatus* status) {
  struct stat from;
  if (retried([&] { return ::fstat(fd, &from); }) < 0) return -1;
  posix::fill_status(from, status);
  return 0;
}

int list_directory(const char* path, std::vector<std::string>* names) {
  // Cleared before opendir(), so a directory that cannot be opened leaves an empty list and not
  // the names of an earlier call.
  names->clear();
  DIR* directory = ::opendir(path);
  if (directory == nullptr) return -1;
  return read_names(directory, names);
}

int duplicate(int fd) { return ::fcntl(fd, F_DUPFD_CLOEXEC, 0); }

}  // namespace tab2fixed
