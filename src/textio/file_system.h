// The operating system's files, as the streams use them, and the program's
// threads. This is the only code that knows the platform: one source file
// per platform family (file_system_posix.cc, file_system_windows.cc),
// chosen by the build.
// Descriptors are small ints on both; errors are errno values. Nothing
// else in the product calls the system or std::filesystem.
//
// The calls that rewrite a tree (open_regular_for_reading() through
// discard_pending(), and catch_interrupts()) are built on POSIX only: on
// Windows each fails with ENOSYS, tree_writes_supported() says so before
// anything is tried. Listing a folder, the status of a path (its kind and size only
// on Windows), the processor count and the threads of start_thread()
// work on both.
#pragma once

#include <atomic>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tab2fixed {

enum class FileKind { regular, directory, character_device, block_device, fifo, socket, symbolic_link, other };

// What tells one file from another: the device (a volume's serial number
// on Windows) and the inode (the file index), and the file's kind; and,
// for a regular file, its size when it was identified.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  FileKind kind = FileKind::other;
  std::uint64_t size = 0;
};

// Opens the null device on each of the descriptors 0, 1 and 2 that is
// closed, so that no file opened later takes a standard number: for
// writing only on 0 and for reading only on 1 and 2, so that a use of a
// closed stream still fails with EBADF; remembers which were closed, and
// puts standard input and output in binary mode where the platform has a
// text mode; returns 0, or -1 when that fails.
int hold_standard_descriptors();

// True when descriptor `fd` (0, 1 or 2) was closed when
// hold_standard_descriptors() held it.
bool standard_descriptor_was_closed(int fd);

// Opens `path` (UTF-8) for reading only and returns the descriptor, or -1
// with errno set. "/dev/stdin", "/dev/stdout", "/dev/stderr" and
// "/dev/fd/N" name descriptors the program already holds, on every
// platform: those are duplicated, never reopened, and *inherited is set.
int open_for_reading(const char* path, bool* inherited);

// Opens `path` for writing only, created when it does not exist but not
// truncated (see truncate_file()); otherwise as open_for_reading().
int open_for_writing(const char* path, bool* inherited);

// Learns the identity of `fd` into *identity; returns 0, or -1 with errno set.
int identify(int fd, FileIdentity* identity);

// True when writing `b` would overwrite or feed the text read from `a`: the
// same device and inode, of any kind but a character device (a terminal,
// the null device) or a socket, whose two directions are separate streams.
bool is_same_file(const FileIdentity& a, const FileIdentity& b);

// Reads at most `size` bytes into `buffer`, bytes as they are stored;
// returns how many, 0 at the end of the file, or -1 with errno set.
std::ptrdiff_t read_file(int fd, void* buffer, std::size_t size);

// Writes at most `size` bytes of `buffer` as they stand; returns how many
// were stored (fewer on a full device), or -1 with errno set.
std::ptrdiff_t write_file(int fd, const void* buffer, std::size_t size);

// Cuts the file to length 0; returns 0, or -1 with errno set.
int truncate_file(int fd);

// Closes `fd`; returns 0, or -1 with errno set.
int close_file(int fd);

// True when `path` names a folder (a symbolic link to one included).
bool is_folder(const char* path);

// Makes what is written to `fd` end its lines as the platform's text does:
// each LF written as CR LF on Windows, as it stands elsewhere; for reports
// and messages, never for converted text. Returns 0, or -1 when that fails.
int use_text_line_ends(int fd);

// True when `fd` is a terminal (a console on Windows).
bool is_terminal(int fd);

// Makes the terminal on `fd` show the colour escapes of the report, where
// it must be asked to (a Windows console); returns false when it cannot.
bool enable_terminal_colours(int fd);

// The folder the program runs in, in UTF-8, or an empty string when it
// cannot be learnt.
std::string current_folder();

// True when "\" separates folders in paths, and "Z:\" begins a path on
// drive Z, as on Windows.
bool paths_have_drives();

// The system's text for `error`, an errno value; safe to call from any
// thread, the text lasting until the same thread calls again.
const char* error_text(int error);

// A moment in a file's times.
struct FileTime {
  std::int64_t seconds = 0;
  std::int64_t nanoseconds = 0;
};

// What a file's status tells: its identity and kind, the permission bits
// (with the set-id and sticky bits), owner, group, number of hard links,
// size and times.
struct FileStatus {
  FileIdentity identity;
  std::uint32_t mode = 0;
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
  std::uint64_t links = 1;
  std::int64_t size = 0;
  FileTime accessed;
  FileTime modified;
};

// Learns the status of the file at `path`, of a symbolic link itself when
// `follow_links` is false; returns 0, or -1 with errno set.
int status_of_path(const char* path, bool follow_links, FileStatus* status);

// Learns the status of `fd`; returns 0, or -1 with errno set.
int status_of(int fd, FileStatus* status);

// Sets *names to the names in the folder at `path` (UTF-8), without "." and
// "..", in no particular order; returns 0, or -1 with errno set.
int list_folder(const char* path, std::vector<std::string>* names);

// True where the calls below are built (POSIX); false on Windows, where
// each fails with ENOSYS.
bool tree_writes_supported();

// Opens the existing regular file at `path` for reading, following no
// symbolic link in its last part and never blocking on a FIFO or device;
// returns the descriptor and its status in *status, or -1 with errno set
// (EINVAL for a file that is not a regular one).
int open_regular_for_reading(const char* path, FileStatus* status);

// Reads at most `size` bytes at `offset` without moving the file's
// position; returns how many, 0 at the end, or -1 with errno set.
std::ptrdiff_t read_file_at(int fd, void* buffer, std::size_t size, std::int64_t offset);

// The canonical absolute path of an existing file, every symbolic link
// resolved, into *resolved; returns 0, or -1 with errno set.
int resolve_path(const char* path, std::string* resolved);

// The text of the symbolic link at `path` into *target; returns 0, or -1
// with errno set.
int read_link(const char* path, std::string* target);

// Makes a symbolic link at `path` holding `target`, in one step replacing
// a file or link there, never a folder; returns 0, or -1 with errno set.
int make_symbolic_link(const char* target, const char* path);

// Makes `path` a further name of the file at `existing`, following a link
// at neither, in one step replacing a file or link at `path`, never a
// folder; returns 0, or -1 with errno set.
int make_hard_link(const char* existing, const char* path);

// A second descriptor of the file `fd` holds; returns it, or -1 with errno set.
int duplicate(int fd);

// Makes the folder `path` with the permission bits `mode`, less those of
// the process's mask; returns 0, or -1 with errno set (EEXIST when
// anything is there).
int make_folder(const char* path, std::uint32_t mode);

// Sets the permission bits of the file at `path` (a folder); returns 0,
// or -1 with errno set.
int set_path_mode(const char* path, std::uint32_t mode);

// Sets the access and modification times of `path`, of a symbolic link
// itself and not the file it names; returns 0, or -1 with errno set.
int set_path_times(const char* path, const FileTime& accessed, const FileTime& modified);

// A file being written to take a name only once it is whole: a file with
// no name where the system has them (a killed run leaves nothing), else
// one made exclusively under a random name beside its destination.
struct PendingFile {
  int fd = -1;
  std::string named;   // the random name it has, or empty while it has none
  std::string folder;  // the folder it was made in, known by its path
  int folder_fd = -1;  // or by this descriptor (not the pending file's), its names then relative to it
  // What it was made with, when known without asking: its owner and
  // group, and its permission bits.
  bool made_known = false;
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
  std::uint32_t mode = 0;
};

// The process's file creation mask; learnt on the first call, which must
// come before any other thread makes files.
std::uint32_t creation_mask();

// Makes a pending file in the folder of `destination`, readable and
// writable by its owner only; returns 0, or -1 with errno set.
int create_pending(const char* destination, PendingFile* pending);

// Gives `pending` the mode, and when asked the owner and group (which may
// then fail with EPERM) and the times, of `status`; returns 0, or -1.
int set_pending_attributes(const PendingFile& pending, const FileStatus& status, bool owner, bool times);

// Copies every extended attribute of the file open on `from` (its ACL
// among them) to the file open on `to`; returns 0, or -1 with errno set:
// ENOTSUP when a file system refuses them, EPERM when a name may not be
// set by this process, others when a call fails. A file without any costs
// one call.
int copy_extended_attributes(int from, int to);

// Asks the device to begin storing what was written to `pending`, without
// waiting (a hint where the system has no such call); returns 0, or -1.
int start_write_out(const PendingFile& pending);

// Forces what was written to `pending` to the device; returns 0, or -1.
int sync_pending(const PendingFile& pending);

// Gives `pending` the name `destination`, in one step as seen by anyone
// else: a file there, never a folder, is replaced, a symbolic link there
// replaced and not followed. Closes the file either way; on failure no
// new name is left behind. Returns 0, or -1 with errno set.
int commit_pending(PendingFile* pending, const char* destination);

// Closes and removes `pending`, if it is still open, and its name if it
// has one.
void discard_pending(PendingFile* pending);

// Gives the whole `pending` a random name beside its destination, if it
// has none yet, and closes it, so that a batch of files holds no
// descriptor while it waits for its sync; returns 0, or -1 with errno set,
// `pending` then discarded.
int name_and_close_pending(PendingFile* pending);

// True where one call stores every file of a file system at once
// (syncfs); elsewhere each file is synced by itself before it is named.
bool syncs_whole_file_systems();

// Opens the folder open on `folder` again, to sync its file system later:
// opened before the files of a batch are written, so that a failure to
// store any of them is reported to it. Returns the descriptor, which
// close_file() closes, or -1 with errno set.
int open_folder_to_sync(int folder);

// Forces everything written on the file system that holds the folder open
// on `fd` to the device; returns 0, or -1 with errno set (ENOSYS where
// syncs_whole_file_systems() is false).
int sync_file_system(int fd);

// Forces the named, closed `pending` to the device by itself; returns 0,
// or -1 with errno set.
int sync_named_pending(const PendingFile& pending);

// Renames the named, closed `pending` over `destination` (a name in its
// folder when that is known by a descriptor), unless the file
// there is no longer `expected` (another inode, size or time: changed
// during the run), which fails with EAGAIN. On failure the name is
// removed. Returns 0, or -1 with errno set.
int rename_pending_over(PendingFile* pending, const char* destination, const FileStatus& expected);

// The most descriptors this process may hold open at once (its soft
// RLIMIT_NOFILE), or a generous figure where there is no such limit.
std::size_t open_file_limit();

// The prefix of a pending file's random name, which a later run
// recognises as left by an earlier one: a whole conversion.
inline constexpr char PENDING_PREFIX[] = ".tab2fixed-";

// The processors this process may run on (fewer than the machine's in a
// container or under taskset), at least 1.
unsigned processor_count();

// Makes SIGINT, SIGTERM and SIGHUP set *caught to the signal's number
// instead of ending the process, so that a run can finish the files it has
// begun; returns 0, or -1 with errno set. The flag must be lock-free, so
// that a handler may store into it; release_interrupts() lets it go.
int catch_interrupts(std::atomic<int>* caught);

// Gives SIGINT, SIGTERM and SIGHUP back their default action and forgets
// the flag of catch_interrupts(), before that flag goes.
void release_interrupts();

// Ends the process as the signal `signal` would have ended it.
[[noreturn]] void end_by_signal(int signal);

// A thread started by start_thread(), to be joined once: what it runs, and
// the system's handle of it.
struct Thread {
  void (*body)(void*) = nullptr;
  void* argument = nullptr;
  std::uintptr_t handle = 0;
};

// Starts `body(argument)` on a new thread with a stack of `stack_size`
// bytes, held in *thread, which must stay where it is until joined;
// returns 0, or -1 with errno set when the system cannot start one (too
// many threads, no memory). Nothing is allocated on the heap, by this or
// for the thread.
int start_thread(void (*body)(void*), void* argument, std::size_t stack_size, Thread* thread);

// Waits for `thread` to end and lets its resources go.
void join_thread(Thread thread);

// A lock that one thread holds at a time: the platform's own, which
// allocates nothing and cannot fail to be made.
class ThreadLock {
 public:
  ThreadLock();
  ~ThreadLock();
  ThreadLock(const ThreadLock&) = delete;
  ThreadLock& operator=(const ThreadLock&) = delete;

  // Takes the lock, waiting while another thread holds it.
  void lock();
  // Lets the lock go; only by the thread that holds it.
  void unlock();

 private:
  friend class ThreadSignal;
  alignas(16) unsigned char state_[64];
};

// What threads that hold a ThreadLock wait for, until another tells them.
class ThreadSignal {
 public:
  ThreadSignal();
  ~ThreadSignal();
  ThreadSignal(const ThreadSignal&) = delete;
  ThreadSignal& operator=(const ThreadSignal&) = delete;

  // Lets `lock`, which the caller holds, go, waits until told (or, now and
  // then, for nothing: the caller tests again), and takes `lock` again.
  void wait(ThreadLock& lock);
  // Wakes one thread that waits, if any does.
  void notify();

 private:
  alignas(16) unsigned char state_[64];
};

#ifdef _WIN32
// Runs `run` with the command line as the user typed it, in UTF-8: each of
// the wide-character arguments of wmain() converted; returns its status.
int run_with_utf8_arguments(int argc, wchar_t** argv, int (*run)(int, const char* const*));
#endif

}  // namespace tab2fixed
