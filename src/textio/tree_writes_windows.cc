// The tree writes are not built on Windows: tree_writes_supported() tells
// the entry, which refuses the tree modes before anything is tried.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>

#include "textio/tree_writes.h"
#include "textio/windows_text.h"

namespace tab2fixed {

using windows::not_built;

// Answers without touching errno. The stubs below that return a status fail through not_built()
// with -1 and ENOSYS, and leave their output parameters as they were, create_temporary() excepted.
bool tree_writes_supported() { return false; }

int open_regular_for_reading(const char*, FileStatus*) { return not_built(); }
// The int -1 widens to a ptrdiff_t of -1, so the failure can't pass for the 0 of an end of file.
std::ptrdiff_t read_file_at(int, void*, std::size_t, std::int64_t) { return not_built(); }
int resolve_path(const char*, std::string*) { return not_built(); }
int read_link(const char*, std::string*) { return not_built(); }
int make_symbolic_link(const char*, const char*) { return not_built(); }
int make_hard_link(const char*, const char*) { return not_built(); }
int make_directory(const char*, std::uint32_t) { return not_built(); }
int set_path_mode(const char*, std::uint32_t) { return not_built(); }
int set_path_times(const char*, const FileTime&, const FileTime&) { return not_built(); }
// Has no way to report failure; a mask of 0 takes no permission bits away: 0666 & ~0 is still
// 0666.
std::uint32_t creation_mask() { return 0; }
// Resets `pending` before failing, as on POSIX, so nothing from an earlier use stays in it.
int create_temporary(const char*, TemporaryFile* pending) {
  *pending = TemporaryFile{};
  return not_built();
}
int set_temporary_attributes(const TemporaryFile&, const FileStatus&, bool, bool) { return not_built(); }
int copy_extended_attributes(int, int) { return not_built(); }
int start_write_out(const TemporaryFile&) { return not_built(); }
int sync_temporary(const TemporaryFile&) { return not_built(); }
int commit_temporary(TemporaryFile*, const char*) { return not_built(); }
// Nothing to close or unlink, since create_temporary() makes no file here; errno stays as the
// failed call left it.
void discard_temporary(TemporaryFile*) {}
int name_and_close_temporary(TemporaryFile*) { return not_built(); }
// Agrees with sync_file_system(), which fails here.
bool syncs_whole_file_systems() { return false; }
int open_directory_to_sync(int) { return not_built(); }
int sync_file_system(int) { return not_built(); }
int sync_named_temporary(const TemporaryFile&) { return not_built(); }
int rename_temporary_over(TemporaryFile*, const char*, const FileStatus&) { return not_built(); }

}  // namespace tab2fixed
