/*
 * Matches command-line words against option names and hands back their values as pointers or views
 * into the caller's text, without copying.
 */
#include "cli/option_words.h"

namespace tab2fixed {

bool after(std::string_view arg, std::string_view prefix, std::string_view* rest) {
  if (!arg.starts_with(prefix)) return false;
  *rest = arg.substr(prefix.size());
  return true;
}

bool take_value(int argc, const char* const* argv, int* index, std::string_view name, const char** value) {
  const std::string_view arg = argv[*index];
  if (!arg.starts_with(name)) return false;
  // A two-character name such as "-j" has its value attached directly: "-j4" gives "4". A longer
  // one needs "=", so "--jobsx" does not match "--jobs".
  const bool short_option = name.size() == 2;
  if (arg.size() > name.size()) {
    if (!short_option && arg[name.size()] != '=') return false;
    *value = argv[*index] + name.size() + (short_option ? 0 : 1);
    return true;
  }
  *value = *index + 1 < argc ? argv[++*index] : nullptr;
  return true;
}

}  // namespace tab2fixed
