#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#ifdef __linux__
#include <sys/xattr.h>
#endif
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "textio/file_system.h"
#include "textio/folder_descriptors.h"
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
  if (S_ISLNK(mode)) return FileKind::symbolic_link;
  return FileKind::other;
}

// Runs `call` again for as long as it fails with EINTR.
template <typename Call>
auto retried(Call call) {
  decltype(call()) result;
  do {
    result = call();
  } while (result < 0 && errno == EINTR);
  return result;
}

void fill_status(const struct stat& from, FileStatus* status) {
  status->identity.device = static_cast<std::uint64_t>(from.st_dev);
  status->identity.inode = static_cast<std::uint64_t>(from.st_ino);
  status->identity.kind = kind_of(from.st_mode);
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

// The folder part of `path`: "." for a bare name, "/" for a name at the root.
std::string folder_of(const char* path) {
  const char* slash = std::strrchr(path, '/');
  if (slash == nullptr) return ".";
  if (slash == path) return "/";
  return std::string(path, static_cast<std::size_t>(slash - path));
}

// A name no one can guess beforehand, for a pending file beside its
// destination: the clock, the process and a count, stirred. A name that
// is taken all the same is never used (see the callers), only passed over.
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
  std::string name = PENDING_PREFIX;
  for (int i = 0; i < 12; ++i, x /= 36) name += LETTERS[x % 36];
  return name;
}

// Tries names until one is free; `make` makes the file under a name and
// returns 0, or -1 with errno set (EEXIST: the name is taken).
template <typename Make>
int under_free_name(const std::string& folder, std::string* named, Make make) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string path = folder.empty() ? random_name() : folder + "/" + random_name();
    if (make(path.c_str()) == 0) {
      *named = path;
      return 0;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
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

// The folder a pending file's names are relative to: its descriptor, or
// the current folder for a pending file known by paths.
int at_folder(const PendingFile& pending) { return pending.folder_fd >= 0 ? pending.folder_fd : AT_FDCWD; }

}  // namespace

namespace {
bool closed_standard[3] = {false, false, false};  // set once, before any thread starts
}  // namespace

int hold_standard_descriptors() {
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

bool standard_descriptor_was_closed(int fd) { return fd >= 0 && fd <= 2 && closed_standard[fd]; }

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
  identity->size = identity->kind == FileKind::regular ? static_cast<std::uint64_t>(status.st_size) : 0;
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

namespace {
// strerror_r comes in two forms: the GNU one returns the text, the POSIX
// one fills the buffer and returns 0.
[[maybe_unused]] const char* text_of(char* result, const char*) { return result; }
[[maybe_unused]] const char* text_of(int result, const char* buffer) { return result == 0 ? buffer : "Unknown error"; }
}  // namespace

const char* error_text(int error) {
  thread_local char buffer[256];
  return text_of(::strerror_r(error, buffer, sizeof buffer), buffer);
}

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
int status_of_path(const char* path, bool follow_links, FileStatus* status) {
  struct stat from;
  if (retried([&] { return follow_links ? ::stat(path, &from) : ::lstat(path, &from); }) < 0) return -1;
  fill_status(from, status);
  return 0;
}

int status_of(int fd, FileStatus* status) {
  struct stat from;
  if (retried([&] { return ::fstat(fd, &from); }) < 0) return -1;
  fill_status(from, status);
  return 0;
}

int list_folder(const char* path, std::vector<std::string>* names) {
  names->clear();
  DIR* folder = ::opendir(path);
  if (folder == nullptr) return -1;
  int error = 0;
  for (;;) {
    errno = 0;
    const struct dirent* entry = ::readdir(folder);
    if (entry == nullptr) {
      error = errno;
      break;
    }
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    names->emplace_back(entry->d_name);
  }
  ::closedir(folder);
  if (error != 0) {
    errno = error;
    return -1;
  }
  return 0;
}

bool tree_writes_supported() { return true; }

int open_regular_for_reading(const char* path, FileStatus* status) {
  const int fd = retried([&] { return ::open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); });
  if (fd < 0) return -1;
  if (status_of(fd, status) < 0 || status->identity.kind != FileKind::regular) {
    const int error = status->identity.kind != FileKind::regular ? EINVAL : errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  return fd;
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

int duplicate(int fd) { return ::fcntl(fd, F_DUPFD_CLOEXEC, 0); }

int make_folder(const char* path, std::uint32_t mode) { return ::mkdir(path, static_cast<mode_t>(mode)); }

int set_path_mode(const char* path, std::uint32_t mode) {
  return retried([&] { return ::chmod(path, static_cast<mode_t>(mode)); });
}

int set_path_times(const char* path, const FileTime& accessed, const FileTime& modified) {
  const struct timespec times[2] = {to_timespec(accessed), to_timespec(modified)};
  return retried([&] { return ::utimensat(AT_FDCWD, path, times, AT_SYMLINK_NOFOLLOW); });
}

int create_pending(const char* destination, PendingFile* pending) {
  *pending = PendingFile{};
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

int set_pending_attributes(const PendingFile& pending, const FileStatus& status, bool owner, bool times) {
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

int start_write_out(const PendingFile& pending) {
#ifdef SYNC_FILE_RANGE_WRITE
  return retried([&] { return ::sync_file_range(pending.fd, 0, 0, SYNC_FILE_RANGE_WRITE); });
#else
  (void)pending;
  return 0;
#endif
}

int sync_pending(const PendingFile& pending) { return retried([&] { return ::fsync(pending.fd); }); }

int commit_pending(PendingFile* pending, const char* destination) {
  int error = 0;
  if (pending->named.empty() &&
      under_free_name(pending->folder, &pending->named,
                      [&](const char* path) { return link_nameless(pending->fd, at_folder(*pending), path); }) < 0) {
    error = errno;
  }
  // The close is the last word on what was written: only after it does
  // the file take its name.
  if (::close(pending->fd) < 0 && error == 0) error = errno;
  pending->fd = -1;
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

unsigned processor_count() {
#ifdef __linux__
  // The processors this process may run on, which a container or taskset
  // may make fewer than the machine's.
  cpu_set_t allowed;
  if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
    const int count = CPU_COUNT(&allowed);
    if (count >= 1) return static_cast<unsigned>(count);
  }
#endif
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  return online < 1 ? 1 : static_cast<unsigned>(online);
}

namespace {
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler stores into the flag");
std::atomic<std::atomic<int>*> interrupt_flag{nullptr};
static_assert(std::atomic<std::atomic<int>*>::is_always_lock_free);
extern "C" void note_interrupt(int signal) {
  if (std::atomic<int>* flag = interrupt_flag.load()) flag->store(signal);
}
}  // namespace

void release_interrupts() {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) ::signal(signal, SIG_DFL);
  interrupt_flag.store(nullptr);
}

int catch_interrupts(std::atomic<int>* caught) {
  interrupt_flag.store(caught);
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = note_interrupt;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    if (::sigaction(signal, &action, nullptr) < 0) return -1;
  }
  return 0;
}

void end_by_signal(int signal) {
  std::fflush(nullptr);
  ::signal(signal, SIG_DFL);
  ::raise(signal);
  ::_exit(128 + signal);
}

int name_and_close_pending(PendingFile* pending) {
  int error = 0;
  if (pending->named.empty() &&
      under_free_name(pending->folder, &pending->named,
                      [&](const char* path) { return link_nameless(pending->fd, at_folder(*pending), path); }) < 0) {
    error = errno;
  }
  if (::close(pending->fd) < 0 && error == 0) error = errno;
  pending->fd = -1;
  if (error == 0) return 0;
  discard_pending(pending);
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

int open_folder_to_sync(int folder) {
  return retried([&] { return ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
}

bool folder_descriptors_supported() { return true; }

int open_folder_path(const char* path) {
  return retried([&] { return ::open(path, O_RDONLY | O_DIRECTORY | O_NOCTTY | O_CLOEXEC); });
}

int open_folder_in(int folder, const char* name) {
  return retried(
      [&] { return ::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC); });
}

int list_folder_in(int folder, std::vector<std::string>* names) {
  names->clear();
  // The listing takes a descriptor of its own, which closedir() closes.
  const int own = retried([&] { return ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (own < 0) return -1;
  DIR* listing = ::fdopendir(own);
  if (listing == nullptr) {
    const int error = errno;
    ::close(own);
    errno = error;
    return -1;
  }
  int error = 0;
  for (;;) {
    errno = 0;
    const struct dirent* entry = ::readdir(listing);
    if (entry == nullptr) {
      error = errno;
      break;
    }
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    names->emplace_back(entry->d_name);
  }
  ::closedir(listing);
  errno = error;
  return error != 0 ? -1 : 0;
}

int status_in(int folder, const char* name, bool follow_links, FileStatus* status) {
  struct stat from;
  if (retried([&] { return ::fstatat(folder, name, &from, follow_links ? 0 : AT_SYMLINK_NOFOLLOW); }) < 0) return -1;
  fill_status(from, status);
  return 0;
}

int open_regular_in(int folder, const char* name, FileStatus* status) {
  const int fd = open_known_in(folder, name);
  if (fd < 0) return -1;
  if (status_of(fd, status) < 0 || status->identity.kind != FileKind::regular) {
    const int error = status->identity.kind != FileKind::regular ? EINVAL : errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

int open_known_in(int folder, const char* name) {
  return retried([&] { return ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); });
}

std::uint32_t creation_mask() {
  static const std::uint32_t mask = [] {
    const mode_t old = ::umask(077);
    ::umask(old);
    return static_cast<std::uint32_t>(old);
  }();
  return mask;
}

int create_pending_in(int folder, const FileStatus& folder_status, std::uint32_t mode, PendingFile* pending) {
  *pending = PendingFile{};
  pending->folder_fd = folder;
  // Made with the bits it will have, so that no fchmod is needed after;
  // no one may read it wider than its original before it is whole.
  const mode_t bits = static_cast<mode_t>(mode & 0777 & ~creation_mask());
  static const uid_t owner = ::geteuid();
  static const gid_t group = ::getegid();
  pending->made_known = true;
  pending->owner = static_cast<std::uint32_t>(owner);
  // A folder with the set-group-ID bit gives new files its group.
  pending->group = (folder_status.mode & S_ISGID) != 0 ? folder_status.group : static_cast<std::uint32_t>(group);
  pending->mode = static_cast<std::uint32_t>(bits);
  pending->fd = retried([&] { return ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, bits); });
  if (pending->fd >= 0) return 0;
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return -1;
  return under_free_name("", &pending->named, [&](const char* name) {
    pending->fd =
        retried([&] { return ::openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, bits); });
    return pending->fd < 0 ? -1 : 0;
  });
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

int sync_named_pending(const PendingFile& pending) {
  const int fd = retried(
      [&] { return ::openat(at_folder(pending), pending.named.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC); });
  if (fd < 0) return -1;
  const int result = retried([&] { return ::fsync(fd); });
  const int error = errno;
  ::close(fd);
  errno = error;
  return result;
}

int rename_pending_over(PendingFile* pending, const char* destination, const FileStatus& expected) {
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
  discard_pending(pending);
  errno = error;
  return -1;
}

std::size_t open_file_limit() {
  struct rlimit limit;
  if (::getrlimit(RLIMIT_NOFILE, &limit) < 0 || limit.rlim_cur == RLIM_INFINITY) return 1u << 20;
  return static_cast<std::size_t>(limit.rlim_cur);
}

void discard_pending(PendingFile* pending) {
  if (pending->fd >= 0) ::close(pending->fd);
  pending->fd = -1;
  if (!pending->named.empty()) ::unlinkat(at_folder(*pending), pending->named.c_str(), 0);
  pending->named.clear();
}

namespace {

void* run_thread(void* thread) {
  const Thread* self = static_cast<const Thread*>(thread);
  self->body(self->argument);
  return nullptr;
}

}  // namespace

int start_thread(void (*body)(void*), void* argument, std::size_t stack_size, Thread* thread) {
  thread->body = body;
  thread->argument = argument;
  pthread_attr_t attributes;
  int error = pthread_attr_init(&attributes);
  if (error == 0) {
    // A small stack: the default reserves megabytes of address space for
    // each thread, which a limit on it (ulimit -v) would soon refuse.
    error = pthread_attr_setstacksize(&attributes, stack_size);
    pthread_t id;
    if (error == 0) error = pthread_create(&id, &attributes, run_thread, thread);
    // pthread_t is an integer on some systems, a pointer on others.
    static_assert(sizeof id <= sizeof thread->handle);
    if (error == 0) std::memcpy(&thread->handle, &id, sizeof id);
    pthread_attr_destroy(&attributes);
  }
  if (error != 0) {
    errno = error;
    return -1;
  }
  return 0;
}

void join_thread(Thread thread) {
  pthread_t id;
  std::memcpy(&id, &thread.handle, sizeof id);
  pthread_join(id, nullptr);
}

namespace {

pthread_mutex_t* mutex_in(unsigned char* state) { return reinterpret_cast<pthread_mutex_t*>(state); }
pthread_cond_t* condition_in(unsigned char* state) { return reinterpret_cast<pthread_cond_t*>(state); }

}  // namespace

// The default kinds ask for no memory and cannot fail to start.
ThreadLock::ThreadLock() {
  static_assert(sizeof(pthread_mutex_t) <= sizeof state_ && alignof(pthread_mutex_t) <= 16);
  pthread_mutex_init(mutex_in(state_), nullptr);
}

ThreadLock::~ThreadLock() { pthread_mutex_destroy(mutex_in(state_)); }

void ThreadLock::lock() { pthread_mutex_lock(mutex_in(state_)); }

void ThreadLock::unlock() { pthread_mutex_unlock(mutex_in(state_)); }

ThreadSignal::ThreadSignal() {
  static_assert(sizeof(pthread_cond_t) <= sizeof state_ && alignof(pthread_cond_t) <= 16);
  pthread_cond_init(condition_in(state_), nullptr);
}

ThreadSignal::~ThreadSignal() { pthread_cond_destroy(condition_in(state_)); }

void ThreadSignal::wait(ThreadLock& lock) { pthread_cond_wait(condition_in(state_), mutex_in(lock.state_)); }

void ThreadSignal::notify() { pthread_cond_signal(condition_in(state_)); }

}  // namespace tab2fixed
