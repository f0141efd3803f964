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
#include <process.h>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "textio/file_system.h"
#include "textio/folder_descriptors.h"
#include "textio/standard_names.h"

namespace tab2fixed {
namespace {

// `text` (UTF-8) in UTF-16, as the wide-character calls take it.
std::wstring wide(const char* text) {
  const int length = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  if (length <= 0) return std::wstring();
  std::wstring result(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text, -1, result.data(), length);
  result.resize(static_cast<std::size_t>(length - 1));
  return result;
}

// `text` (UTF-16) in UTF-8.
std::string narrow(const wchar_t* text) {
  const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return std::string();
  std::string result(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, result.data(), length, nullptr, nullptr);
  result.resize(static_cast<std::size_t>(length - 1));
  return result;
}

int open_path(const char* path, int flags, bool* inherited) {
  *inherited = false;
  if (int held = named_descriptor(path); held >= 0) {
    *inherited = true;
    const int fd = _dup(held);
    if (fd >= 0) _setmode(fd, _O_BINARY);
    return fd;
  }
  const std::wstring name = wide(path);
  const int fd = _wopen(name.c_str(), flags | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
  if (fd < 0 && errno == EACCES) {
    // Windows refuses to open a folder as a file; say what it is.
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) errno = EISDIR;
  }
  return fd;
}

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
    if (held != fd) {
      if (_dup2(held, fd) < 0) return -1;
      _close(held);
    }
  }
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
  identity->inode = (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
  identity->kind = (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::directory
                                                                                 : FileKind::regular;
  if (identity->kind == FileKind::regular) {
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
  const unsigned part = size > INT_MAX ? INT_MAX : static_cast<unsigned>(size);
  return _read(fd, buffer, part);
}

std::ptrdiff_t write_file(int fd, const void* buffer, std::size_t size) {
  const unsigned part = size > INT_MAX ? INT_MAX : static_cast<unsigned>(size);
  return _write(fd, buffer, part);
}

int truncate_file(int fd) {
  const errno_t error = _chsize_s(fd, 0);
  if (error == 0) return 0;
  errno = error;
  return -1;
}

int close_file(int fd) { return _close(fd); }

bool is_folder(const char* path) {
  const DWORD attributes = GetFileAttributesW(wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

const char* error_text(int error) { return std::strerror(error); }

int status_of_path(const char* path, bool follow_links, FileStatus* status) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(wide(path).c_str(), GetFileExInfoStandard, &data)) {
    errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : ENOENT;
    return -1;
  }
  *status = FileStatus{};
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
  return identify(fd, &status->identity);
}

int list_folder(const char* path, std::vector<std::string>* names) {
  names->clear();
  std::wstring pattern = wide(path);
  if (!pattern.empty() && pattern.back() != L'/' && pattern.back() != L'\\') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    errno = error == ERROR_ACCESS_DENIED ? EACCES : error == ERROR_DIRECTORY ? ENOTDIR : ENOENT;
    return -1;
  }
  do {
    if (std::wcscmp(found.cFileName, L".") == 0 || std::wcscmp(found.cFileName, L"..") == 0) continue;
    names->push_back(narrow(found.cFileName));
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return 0;
}

// The tree-rewriting calls are not built here: tree_writes_supported()
// tells the entry, which refuses the tree modes before anything is tried.
bool tree_writes_supported() { return false; }

namespace {
int not_built() {
  errno = ENOSYS;
  return -1;
}
}  // namespace

int open_regular_for_reading(const char*, FileStatus*) { return not_built(); }
std::ptrdiff_t read_file_at(int, void*, std::size_t, std::int64_t) { return not_built(); }
int resolve_path(const char*, std::string*) { return not_built(); }
int read_link(const char*, std::string*) { return not_built(); }
int make_symbolic_link(const char*, const char*) { return not_built(); }
int make_hard_link(const char*, const char*) { return not_built(); }
int duplicate(int fd) { return _dup(fd); }
int make_folder(const char*, std::uint32_t) { return not_built(); }
int set_path_mode(const char*, std::uint32_t) { return not_built(); }
int set_path_times(const char*, const FileTime&, const FileTime&) { return not_built(); }
int create_pending(const char*, PendingFile* pending) {
  *pending = PendingFile{};
  return not_built();
}
int set_pending_attributes(const PendingFile&, const FileStatus&, bool, bool) { return not_built(); }
int copy_extended_attributes(int, int) { return not_built(); }
int start_write_out(const PendingFile&) { return not_built(); }
int sync_pending(const PendingFile&) { return not_built(); }
int commit_pending(PendingFile*, const char*) { return not_built(); }
int name_and_close_pending(PendingFile*) { return not_built(); }
bool syncs_whole_file_systems() { return false; }
int open_folder_to_sync(int) { return not_built(); }
bool folder_descriptors_supported() { return false; }
int open_folder_path(const char*) { return not_built(); }
int open_folder_in(int, const char*) { return not_built(); }
int list_folder_in(int, std::vector<std::string>*) { return not_built(); }
int status_in(int, const char*, bool, FileStatus*) { return not_built(); }
int open_regular_in(int, const char*, FileStatus*) { return not_built(); }
int open_known_in(int, const char*) { return not_built(); }
int create_pending_in(int, const FileStatus&, std::uint32_t, PendingFile*) { return not_built(); }
std::uint32_t creation_mask() { return 0; }
int sync_file_system(int) { return not_built(); }
int sync_named_pending(const PendingFile&) { return not_built(); }
int rename_pending_over(PendingFile*, const char*, const FileStatus&) { return not_built(); }
std::size_t open_file_limit() { return 512; }
void discard_pending(PendingFile*) {}
int catch_interrupts(std::atomic<int>*) { return not_built(); }
void release_interrupts() {}

unsigned processor_count() {
  SYSTEM_INFO information;
  GetSystemInfo(&information);
  return information.dwNumberOfProcessors < 1 ? 1 : information.dwNumberOfProcessors;
}

void end_by_signal(int signal) { std::_Exit(128 + signal); }

namespace {

unsigned __stdcall run_thread(void* thread) {
  const Thread* self = static_cast<const Thread*>(thread);
  self->body(self->argument);
  return 0;
}

}  // namespace

int start_thread(void (*body)(void*), void* argument, std::size_t stack_size, Thread* thread) {
  thread->body = body;
  thread->argument = argument;
  // _beginthreadex, unlike CreateThread, sets up the C runtime for the thread.
  const std::uintptr_t handle = _beginthreadex(nullptr, static_cast<unsigned>(stack_size), run_thread, thread,
                                               STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (handle == 0) {
    if (errno == 0) errno = EAGAIN;
    return -1;
  }
  thread->handle = handle;
  return 0;
}

void join_thread(Thread thread) {
  const HANDLE handle = reinterpret_cast<HANDLE>(thread.handle);
  WaitForSingleObject(handle, INFINITE);
  CloseHandle(handle);
}

namespace {

SRWLOCK* lock_in(unsigned char* state) { return reinterpret_cast<SRWLOCK*>(state); }
CONDITION_VARIABLE* condition_in(unsigned char* state) { return reinterpret_cast<CONDITION_VARIABLE*>(state); }

}  // namespace

ThreadLock::ThreadLock() {
  static_assert(sizeof(SRWLOCK) <= sizeof state_);
  InitializeSRWLock(lock_in(state_));
}

// A slim lock holds nothing to let go.
ThreadLock::~ThreadLock() = default;

void ThreadLock::lock() { AcquireSRWLockExclusive(lock_in(state_)); }

void ThreadLock::unlock() { ReleaseSRWLockExclusive(lock_in(state_)); }

ThreadSignal::ThreadSignal() {
  static_assert(sizeof(CONDITION_VARIABLE) <= sizeof state_);
  InitializeConditionVariable(condition_in(state_));
}

ThreadSignal::~ThreadSignal() = default;

void ThreadSignal::wait(ThreadLock& lock) {
  SleepConditionVariableSRW(condition_in(state_), lock_in(lock.state_), INFINITE, 0);
}

void ThreadSignal::notify() { WakeConditionVariable(condition_in(state_)); }

int run_with_utf8_arguments(int argc, wchar_t** argv, int (*run)(int, const char* const*)) {
  std::vector<std::string> arguments;
  for (int i = 0; i < argc; ++i) arguments.push_back(narrow(argv[i]));
  std::vector<const char*> pointers;
  for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
  pointers.push_back(nullptr);
  return run(argc, pointers.data());
}

int use_text_line_ends(int fd) { return _setmode(fd, _O_TEXT) < 0 ? -1 : 0; }

bool is_terminal(int fd) {
  // _isatty() is true of NUL as well; a console is what has a console mode.
  DWORD mode = 0;
  return GetConsoleMode(handle_of(fd), &mode) != 0;
}

bool enable_terminal_colours(int fd) {
  const HANDLE handle = handle_of(fd);
  DWORD mode = 0;
  if (GetConsoleMode(handle, &mode) == 0) return false;
  constexpr DWORD ESCAPES = 0x0004;  // ENABLE_VIRTUAL_TERMINAL_PROCESSING, Windows 10 on
  return (mode & ESCAPES) != 0 || SetConsoleMode(handle, mode | ESCAPES) != 0;
}

std::string current_folder() {
  const DWORD length = GetCurrentDirectoryW(0, nullptr);
  if (length == 0) return std::string();
  std::wstring folder(length, L'\0');
  if (GetCurrentDirectoryW(length, folder.data()) == 0) return std::string();
  return narrow(folder.c_str());
}

bool paths_have_drives() { return true; }

}  // namespace tab2fixed
