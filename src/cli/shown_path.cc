#include "cli/shown_path.h"

#include <cstring>

namespace tab2fixed {
namespace {

// The escape of a control byte, as C writes it.
const char* named_escape(unsigned char byte) {
  switch (byte) {
    case '\a': return "\\a";
    case '\b': return "\\b";
    case '\t': return "\\t";
    case '\n': return "\\n";
    case '\v': return "\\v";
    case '\f': return "\\f";
    case '\r': return "\\r";
    default: return nullptr;
  }
}

}  // namespace

// Written into a fixed buffer, not a std::string: a message needs no
// allocation, so a failure can be named even when memory has run out.
const char* shown_path(const char* path, char* shown) {
  char* out = shown;
  char* const limit = shown + SHOWN_PATH_SIZE - 5;  // room for one escape and the NUL
  for (const char* p = path; *p != '\0' && out < limit; ++p) {
    unsigned char byte = static_cast<unsigned char>(*p);
    if (byte >= 0x20 && byte != 0x7F) {
      *out++ = *p;
    } else if (const char* escape = named_escape(byte)) {
      std::memcpy(out, escape, 2);
      out += 2;
    } else {
      *out++ = '\\';
      *out++ = static_cast<char>('0' + (byte >> 6));
      *out++ = static_cast<char>('0' + ((byte >> 3) & 7));
      *out++ = static_cast<char>('0' + (byte & 7));
    }
  }
  *out = '\0';
  return shown;
}

}  // namespace tab2fixed
