/*
 * Builds a printable copy of a path byte by byte, passing ordinary bytes through and escaping
 * control bytes.
 */
#include "convert/shown_path.h"

namespace tab2fixed {

std::string shown_path(const char* path) {
  std::string shown;
  for (const char* p = path; *p != '\0'; ++p) {
    // Unsigned, so that bytes from 0x80 up do not turn negative where char is signed and get
    // escaped.
    unsigned char byte = static_cast<unsigned char>(*p);
    if (byte >= 0x20 && byte != 0x7F) {
      shown += *p;
      continue;
    }
    switch (byte) {
      case '\a': shown += "\\a"; break;
      case '\b': shown += "\\b"; break;
      case '\t': shown += "\\t"; break;
      case '\n': shown += "\\n"; break;
      case '\v': shown += "\\v"; break;
      case '\f': shown += "\\f"; break;
      case '\r': shown += "\\r"; break;
      default:
        shown += '\\';
        // Three octal digits: byte 27 gives 0, 3, 3, so \033.
        shown += static_cast<char>('0' + (byte >> 6));
        shown += static_cast<char>('0' + ((byte >> 3) & 7));
        shown += static_cast<char>('0' + (byte & 7));
    }
  }
  return shown;
}

}  // namespace tab2fixed
