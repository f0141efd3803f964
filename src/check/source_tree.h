// The files a tree holds for the check: walked in sorted order, without
// following symbolic links to folders, choosing files by their suffix.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tab2fixed {

// The suffixes gfortran reads as fixed form, in both cases: .f, .for,
// .ftn, .f77, .fpp, .F, .FOR, .FTN, .F77, .FPP.
const std::vector<std::string>& fixed_form_suffixes();

// True when `name` ends in one of `suffixes` (each with its dot), case
// as written.
bool has_suffix(std::string_view name, const std::vector<std::string>& suffixes);

// Calls `visit` with the path of every file under the folder `root` whose
// name ends in one of `suffixes`, folders and files in byte order of their
// names, descending into folders but not into symbolic links to them; a
// folder that cannot be read is handed to `fail` with its errno, and the
// walk goes on.
void walk_tree(const std::string& root, const std::vector<std::string>& suffixes,
               const std::function<void(const std::string& path)>& visit,
               const std::function<void(const std::string& path, int error)>& fail);

}  // namespace tab2fixed
