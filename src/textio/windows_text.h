// What the Windows sources of the system layer share: text in UTF-8 and
// UTF-16, as the wide-character calls take it, and the failure of a call
// that is not built there. Included by those sources only.
#pragma once

#include <windows.h>

#include <cerrno>
#include <string>

namespace tab2fixed::windows {

// `text` (UTF-8) in UTF-16, as the wide-character calls take it.
inline std::wstring wide(const char* text) {
  const int length = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  if (length <= 0) return std::wstring();
  std::wstring result(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text, -1, result.data(), length);
  result.resize(static_cast<std::size_t>(length - 1));
  return result;
}

// `text` (UTF-16) in UTF-8.
inline std::string narrow(const wchar_t* text) {
  const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return std::string();
  std::string result(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, result.data(), length, nullptr, nullptr);
  result.resize(static_cast<std::size_t>(length - 1));
  return result;
}

// Fails with ENOSYS: returns -1.
inline int not_built() {
  errno = ENOSYS;
  return -1;
}

}  // namespace tab2fixed::windows
