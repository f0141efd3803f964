// Directory descriptors are not built on Windows:
// directory_descriptors_supported() says so, and each call fails with ENOSYS.
#include <cstdint>
#include <string>
#include <vector>

#include "textio/directory_descriptors.h"
#include "textio/windows_text.h"

namespace tab2fixed {

using windows::not_built;

// Constant, since no call below does any work; it may turn true only together with real bodies for
// them.
bool directory_descriptors_supported() { return false; }
// The arguments have no names because none is looked at: a valid path and a bad one get the same
// answer from not_built().
int open_directory_path(const char*) { return not_built(); }
int open_directory_in(int, const char*) { return not_built(); }
// Like the other stubs, this leaves its output argument untouched, so a caller must check the
// result before reading the list.
int list_directory_in(int, std::vector<ListedName>*) { return not_built(); }
int status_in(int, const char*, bool, FileStatus*) { return not_built(); }
int open_regular_in(int, const char*, FileStatus*) { return not_built(); }
int open_known_in(int, const char*) { return not_built(); }
int create_temporary_in(int, const FileStatus&, std::uint32_t, TemporaryFile*) { return not_built(); }
int make_directory_in(int, const char*, std::uint32_t) { return not_built(); }
int make_symbolic_link_in(const char*, int, const char*) { return not_built(); }
int make_hard_link_in(int, const char*, int, const char*) { return not_built(); }
int set_times_in(int, const char*, const FileTime&, const FileTime&) { return not_built(); }
int set_directory_mode_and_times(int, std::uint32_t, const FileTime&, const FileTime&) { return not_built(); }

}  // namespace tab2fixed
