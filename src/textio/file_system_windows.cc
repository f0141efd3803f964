// The file layer on Windows, through the C runtime's descriptors in binary
// mode, so that the bytes stored are the bytes the conversion decides, and
// Win32 where the C runtime knows too little: wide-character paths, file
// identities by volume serial number and file index.
#include <windows.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <fcntl.h>
#include <io.h>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "textio/file_system.h"
#include "textio/standard_names.h"
#include "textio/windows_text.h"

namespace tab2fixed {
namespace {

using windows::narrow;
using windows::wide;

int open_path(const char* path, int flags, bool* inherited) {
  *inherited = false;
  if (int held = named_descriptor(path); held >= 0) {
    *inherited = true;
    const int fd = _dup(held);
    // The new descriptor is put in binary mode as well, so that its bytes pass unchanged, as they
    // do for a file opened by name below.
    if (fd >= 0) _setmode(fd, _O_BINARY);
    return fd;
  }
  const std::wstring name = wide(path);
  const int fd = _wopen(name.c_str(), flags | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
  if (fd < 0 && errno == EACCES) {
    // Windows refuses to open a directory as a file; say what it is.
    const DWORD attributes = GetFileAttributesW(name.c_str());
    // INVALID_FILE_ATTRIBUTES has all bits set, the directory bit among them, so it must be ruled
    // out before that bit is tested. Otherwise errno stays EACCES.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) errno = EISDIR;
  }
  return fd;
}

// The handle still belongs to the descriptor: it is only borrowed, must not be closed by itself,
// and is no longer valid after close_file().
HANDLE handle_of(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

}  // namespace

namespace {
bool closed_standard[3] = {false, false, false};  // set once, before any thread starts
}  // namespace

bool standard_descriptor_was_closed(int fd) { return fd >= 0 && fd <= 2 && closed_standard[fd]; }

int hold_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (handle_of(fd) != INVALID_HANDLE_VALUE) continue;
    closed_standard[fd] = true;
    const int held = _open("NUL", (fd == 0 ? _O_WRONLY : _O_RDONLY) | _O_BINARY);
    if (held < 0) return -1;
    // When the null device landed on another number, _dup2() puts it on `fd` and the spare
    // descriptor is closed. If it landed on `fd` itself, closing it would undo the work.
    if (held != fd) {
      if (_dup2(held, fd) < 0) return -1;
      _close(held);
    }
  }
  // Runs after the loop, when each of the three numbers has been dealt with, so inherited streams
  // and null devices alike end up in binary mode.
  for (int fd = 0; fd <= 2; ++fd) _setmode(fd, _O_BINARY);
  return 0;
}

int open_for_reading(const char* path, bool* inherited) { return open_path(path, _O_RDONLY, inherited); }

int open_for_writing(const char* path, bool* inherited) { return open_path(path, _O_WRONLY | _O_CREAT, inherited); }

int identify(int fd, FileIdentity* identity) {
  const HANDLE handle = handle_of(fd);
  if (handle == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return -1;
  }
  *identity = FileIdentity{};
  switch (GetFileType(handle)) {
    case FILE_TYPE_CHAR:
      // Devices and pipes return before the volume query, with device and inode left at 0. Two of
      // them would therefore look equal by number, which is why is_same_file() judges the kind
      // first.
      identity->kind = FileKind::character_device;
      return 0;
    case FILE_TYPE_PIPE:
      identity->kind = FileKind::fifo;
      return 0;
    case FILE_TYPE_DISK:
      break;
    default:
      identity->kind = FileKind::other;
      return 0;
  }
  BY_HANDLE_FILE_INFORMATION information;
  if (!GetFileInformationByHandle(handle, &information)) {
    // Wine hands a program the host's standard streams as handles that it
    // cannot describe; such a file has no identity to compare.
    if (GetLastError() == ERROR_INVALID_HANDLE) return 0;
    errno = EIO;
    return -1;
  }
  identity->device = information.dwVolumeSerialNumber;
  // The high half is widened before the shift, because shifting a 32-bit value by 32 is undefined.
  // A high half of 1 and a low half of 2 give 0x100000002.
  identity->inode = (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
  identity->kind = (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::directory
                                                                                 : FileKind::regular;
  if (identity->kind == FileKind::regular) {
    // Joined from two halves in the same way as the index; a directory keeps the size 0 set above.
    identity->size = (static_cast<std::uint64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
  }
  return 0;
}

bool is_same_file(const FileIdentity& a, const FileIdentity& b) {
  // Only files on a volume have an index to compare; the two ends of a
  // pipe are separate streams, as a console is.
  if (a.kind != FileKind::regular && a.kind != FileKind::directory) return false;
  return a.kind == b.kind && a.device == b.device && a.inode == b.inode;
}

std::ptrdiff_t read_file(int fd, void* buffer, std::size_t size) {
  // _read() takes an unsigned count but returns an int, so a request is cut to INT_MAX. A caller
  // that asked for more gets a short count and has to read again.
  const unsigned part = size > INT_MAX ? INT_MAX : static_cast<unsigned>(size);
  return _read(fd, buffer, part);
}

std::ptrdiff_t write_file(int fd, const void* buffer, std::size_t size) {
  // The same cut as in read_file(): a larger buffer is stored in part, and the result tells the
  // caller where to go on.
  const unsigned part = size > INT_MAX ? INT_MAX : static_cast<unsigned>(size);
  return _write(fd, buffer, part);
}

int truncate_file(int fd) {
  // _chsize_s() hands back the error as its result, which is copied to errno so that failure looks
  // the same as in the other calls.
  const errno_t error = _chsize_s(fd, 0);
  if (error == 0) return 0;
  errno = error;
  return -1;
}

int close_file(int fd) { return _close(fd); }

bool is_directory(const char* path) {
  const DWORD attributes = GetFileAttributesW(wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

const char* error_text(int error) { return std::strerror(error); }

int status_of_path(const char* path, bool follow_links, FileStatus* status) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(wide(path).c_str(), GetFileExInfoStandard, &data)) {
    // Only a refusal of access is told apart; each other failure is reported as a path that does
    // not exist.
    errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : ENOENT;
    return -1;
  }
  *status = FileStatus{};
  // The test covers every reparse point, so a junction counts as a link here just as a symbolic
  // link does.
  const bool link = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  if (link && !follow_links) {
    status->identity.kind = FileKind::symbolic_link;
  } else if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    status->identity.kind = FileKind::directory;
  } else {
    status->identity.kind = FileKind::regular;
  }
  status->size = (static_cast<std::int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  return 0;
}

int status_of(int fd, FileStatus* status) {
  *status = FileStatus{};
  // Only the identity is learnt: a regular file's size is in identity.size, while the mode, owner
  // and times stay at their defaults.
  return identify(fd, &status->identity);
}

int list_directory(const char* path, std::vector<std::string>* names) {
  names->clear();
  std::wstring pattern = wide(path);
  // The separator is added only where it is lacking, so "C:\a" and "C:\a\" both become "C:\a\*".
  // An empty path becomes "*", which lists the current directory.
  if (!pattern.empty() && pattern.back() != L'/' && pattern.back() != L'\\') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    errno = error == ERROR_ACCESS_DENIED ? EACCES : error == ERROR_DIRECTORY ? ENOTDIR : ENOENT;
    return -1;
  }
  // FindFirstFileW() has already delivered an entry, so the body runs before the next one is asked
  // for; a while loop would lose the first name.
  do {
    if (std::wcscmp(found.cFileName, L".") == 0 || std::wcscmp(found.cFileName, L"..") == 0) continue;
    names->push_back(narrow(found.cFileName));
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return 0;
}

int duplicate(int fd) { return _dup(fd); }

// _setmode() returns the previous mode on success, so only a negative result is a failure.
int use_text_line_ends(int fd) { return _setmode(fd, _O_TEXT) < 0 ? -1 : 0; }

bool is_terminal(int fd) {
  // _isatty() is true of NUL as well; a console is what has a console mode.
  DWORD mode = 0;
  return GetConsoleMode(handle_of(fd), &mode) != 0;
}

bool enable_terminal_colours(int fd) {
  const HANDLE handle = handle_of(fd);
  DWORD mode = 0;
  // Fails for a file or a pipe, so redirected output answers false and its mode is never touched.
  if (GetConsoleMode(handle, &mode) == 0) return false;
  constexpr DWORD ESCAPES = 0x0004;  // ENABLE_VIRTUAL_TERMINAL_PROCESSING, Windows 10 on
  // The mode is set only when the bit is missing, and the bits already there are kept.
  return (mode & ESCAPES) != 0 || SetConsoleMode(handle, mode | ESCAPES) != 0;
}

std::string current_directory() {
  // Asked with no buffer, the call returns the length needed with the terminating NUL counted in,
  // so `directory` has room for it.
  const DWORD length = GetCurrentDirectoryW(0, nullptr);
  if (length == 0) return std::string();
  std::wstring directory(length, L'\0');
  if (GetCurrentDirectoryW(length, directory.data()) == 0) return std::string();
  // Passing c_str() ends the text at the first NUL, which keeps the terminator and any unused tail
  // out of the result.
  return narrow(directory.c_str());
}

bool paths_have_drives() { return true; }

}  // namespace tab2fixed
