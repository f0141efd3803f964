// The operating system's files as the streams use them: opening, reading,
// writing, status and listing. The system layer is the only code that knows
// the platform: each of its headers (this one, tree_writes.h,
// directory_descriptors.h, threads.h, process.h) has one source per platform
// family, its name ending in _posix.cc or _windows.cc, chosen by the build.
// Nothing else in the product calls the system or std::filesystem.
// Descriptors are small ints on both; errors are errno values. Everything
// here works on both; a path's status tells only its kind and size on
// Windows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tab2fixed {

// The kinds of file that a status tells apart.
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

// True when `path` names a directory (a symbolic link to one included).
bool is_directory(const char* path);

// Makes what is written to `fd` end its lines as the platform's text does:
// each LF written as CR LF on Windows, as it stands elsewhere; for reports
// and messages, never for converted text. Returns 0, or -1 when that fails.
int use_text_line_ends(int fd);

// True when `fd` is a terminal (a console on Windows).
bool is_terminal(int fd);

// Makes the terminal on `fd` show the colour escapes of the report, where
// it must be asked to (a Windows console); returns false when it cannot.
bool enable_terminal_colours(int fd);

// The directory the program runs in, in UTF-8, or an empty string when it
// cannot be learnt.
std::string current_directory();

// True when "\" separates directories in paths, and "Z:\" begins a path on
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

// A second descriptor of the file `fd` holds; returns it, or -1 with errno
// set.
int duplicate(int fd);

// Sets *names to the names in the directory at `path` (UTF-8), without "." and
// "..", in no particular order; returns 0, or -1 with errno set.
int list_directory(const char* path, std::vector<std::string>* names);

}  // namespace tab2fixed
