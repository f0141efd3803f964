/*
 * Reads one file forward, a byte at a time, keeping just the latest line in a buffer that the next
 * read overwrites. line() calls open() on every request, but only the first call touches the file;
 * later ones reuse its outcome.
 */
#include "check/source_lines.h"

namespace tab2fixed {

bool SourceLines::open() {
  if (tried_) return in_ != nullptr;
  tried_ = true;
  if (checked_.kind != FileKind::regular) return false;
  bool inherited = false;
  const int fd = open_for_reading(path_.c_str(), &inherited);
  if (fd < 0) return false;
  FileIdentity identity;
  // The path may lead to another file by now, so device and inode are compared on the open
  // descriptor.
  if (inherited || identify(fd, &identity) < 0 || identity.kind != FileKind::regular ||
      identity.device != checked_.device || identity.inode != checked_.inode) {
    close_file(fd);
    return false;
  }
  in_ = std::make_unique<TextInput>(fd);
  return true;
}

const std::string* SourceLines::line(std::int64_t wanted) {
  if (!open()) return nullptr;
  while (number_ < wanted && !ended_) {
    text_.clear();
    cut_ = false;
    ++number_;
    int c = in_->get();
    for (; c != END_OF_INPUT && c != '\n'; c = in_->get()) {
      if (text_.size() < LONGEST_SHOWN) {
        text_ += static_cast<char>(c);
      } else {
        cut_ = true;
      }
    }
    if (c == END_OF_INPUT) ended_ = true;
  }
  if (number_ != wanted || cut_ || in_->error() != 0) return nullptr;
  return &text_;
}

}  // namespace tab2fixed
