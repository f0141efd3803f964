// The file names a Fortran compiler reads as fixed form.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace tab2fixed {

// The suffixes gfortran reads as fixed form, in lower case: any case of
// their letters is taken.
inline constexpr std::array<std::string_view, 5> FIXED_FORM_SUFFIXES = {".f", ".for", ".ftn", ".f77", ".fpp"};

// The suffixes as the help texts list them: ".f .for .ftn .f77 .fpp".
inline std::string fixed_form_suffix_list() {
  std::string list;
  for (const std::string_view suffix : FIXED_FORM_SUFFIXES) (list += list.empty() ? "" : " ") += suffix;
  return list;
}

}  // namespace tab2fixed
