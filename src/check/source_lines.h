// The lines of a file read again, in order, to show them under findings.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "textio/file_system.h"
#include "textio/text_input.h"

namespace tab2fixed {

class SourceLines {
 public:
  // The longest line kept, in bytes: a longer one is not shown.
  static constexpr std::size_t LONGEST_SHOWN = 64 * 1024;

  // Will read `path` again as the check reads it (CRs dropped, ended by a
  // SUB), once a line is asked for, when it is still the regular file
  // `checked`. A pipe or a device would give its bytes to one reader
  // only, and a descriptor the program holds ("/dev/fd/N") shares its
  // place in the file with the check's own reads: neither is read again.
  SourceLines(std::string path, const FileIdentity& checked) : path_(std::move(path)), checked_(checked) {}

  // The bytes of line `line` (from 1) without its line end, or nullptr
  // when the file cannot be read to it again, or the line is too long to
  // show. Lines are asked for in order: one before the latest is gone.
  const std::string* line(std::int64_t line);

 private:
  // Opens the file on the first call; returns false when it cannot be read again.
  bool open();

  std::string path_;
  FileIdentity checked_;
  bool tried_ = false;
  std::unique_ptr<TextInput> in_;  // its buffer is large for the stack
  std::string text_;               // the latest line read
  std::int64_t number_ = 0;        // its number, 0 before the first
  bool cut_ = false;               // longer than LONGEST_SHOWN
  bool ended_ = false;
};

}  // namespace tab2fixed
