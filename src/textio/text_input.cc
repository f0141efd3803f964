#include "textio/text_input.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tab2fixed {
namespace {

// NULs that turned out to be text are served from here, a few hundred at
// a time, with the cell before and the slack after that every span has
// (see BUFFER_SLACK).
constexpr std::size_t NUL_RUN = 512;
const char8_t NULS[1 + NUL_RUN + BUFFER_SLACK] = {};

// The last byte other than CR in [begin, end), or `otherwise` when there is none.
int last_byte_in(const char8_t* begin, const char8_t* end, int otherwise) {
  while (end > begin && end[-1] == CR) --end;
  return end > begin ? end[-1] : otherwise;
}

}  // namespace

TextInput::TextInput(int fd, int open_error, std::size_t capacity)
    : fd_(fd), error_(fd < 0 ? open_error : 0), ended_(fd < 0), capacity_(buffer_capacity(capacity)) {
  // The cell before the text is compared before anything is read into it.
  // The slack after it is left as it is (see BUFFER_SLACK): touching it
  // would cost a page at every start.
  storage_[0] = 0;
}

TextInput::~TextInput() { close(); }

TextInput::Refilled TextInput::get_past_cr(const char8_t* next) {
  for (;;) {
    while (next < end_) {
      int c = *next++;
      if (c != CR) return {c, next, end_};
    }
    if (waiting_end_ != nullptr) [[unlikely]] {
      next = serve_waiting();
      continue;
    }
    if (ended_) return {END_OF_INPUT, next, end_};
    next = end_ = buffer_;
    if (halt_on_ != nullptr && *halt_on_ != 0) {
      ended_ = true;
      return {END_OF_INPUT, next, end_};
    }
    const std::ptrdiff_t got = read_file(fd_, buffer_, capacity_);
    if (got <= 0) {
      if (got < 0) error_ = errno;
      // The NULs held, if any, were the padding at the end of the file.
      held_nuls_ = 0;
      ended_ = true;
      return {END_OF_INPUT, next, end_};
    }
    end_ = take_block(buffer_, static_cast<std::size_t>(got));
  }
}

const char8_t* TextInput::take_block(const char8_t* from, std::size_t got) {
  const char8_t* end = from + got;
  // The first SUB ends the text there; the file is not read any further.
  if (const void* sub = std::memchr(from, SUB, got)) {
    end = static_cast<const char8_t*>(sub);
    ended_ = true;
  }
  if (held_nuls_ == 0 && (end == from || end[-1] != 0 || ended_)) [[likely]] {
    last_byte_ = last_byte_in(from, end, last_byte_);
    return end;
  }
  return take_block_slowly(from, end);
}

const char8_t* TextInput::take_block_slowly(const char8_t* from, const char8_t* end) {
  if (held_nuls_ > 0) {
    // More NULs keep the held ones held; anything else, a SUB too, makes
    // them text, to go out before this block.
    if (!ended_ && std::all_of(from, end, [](char8_t byte) { return byte == 0; })) {
      held_nuls_ += static_cast<std::uint64_t>(end - from);
      return from;
    }
    owed_nuls_ = held_nuls_;
    held_nuls_ = 0;
    last_byte_ = 0;
  }
  // NULs that end the block right after a line end are held.
  if (!ended_ && end > from && end[-1] == 0) {
    const char8_t* nuls = end;
    while (nuls > from && nuls[-1] == 0) --nuls;
    if (last_byte_in(from, nuls, last_byte_) == LF) {
      held_nuls_ = static_cast<std::uint64_t>(end - nuls);
      end = nuls;
    }
  }
  last_byte_ = last_byte_in(from, end, last_byte_);
  if (owed_nuls_ == 0) return end;
  waiting_end_ = end;
  return from;
}

const char8_t* TextInput::serve_waiting() {
  if (owed_nuls_ > 0) {
    const std::size_t count = owed_nuls_ < NUL_RUN ? static_cast<std::size_t>(owed_nuls_) : NUL_RUN;
    owed_nuls_ -= count;
    end_ = NULS + 1 + count;
    return NULS + 1;
  }
  end_ = waiting_end_;
  waiting_end_ = nullptr;
  return buffer_;
}

TextInput::Refilled TextInput::read_ahead(const char8_t* next) {
  // NULs that may be padding are decided by the reads of get() alone: the
  // line end before them is buffered, so no look at the rest of a line
  // needs more.
  if (ended_ || held_nuls_ > 0 || waiting_end_ != nullptr) return {0, next, end_};
  if (halt_on_ != nullptr && *halt_on_ != 0) {
    ended_ = true;
    return {0, next, end_};
  }
  const std::size_t kept = static_cast<std::size_t>(end_ - next);
  if (static_cast<std::size_t>(buffer_ + TEXT_BUFFER_SIZE - end_) < capacity_ && next > buffer_) {
    // The byte before next is kept too: a cursor compares it with the
    // character it returned last.
    storage_[0] = next[-1];
    std::memmove(buffer_, next, kept);
    next = buffer_;
    end_ = buffer_ + kept;
  }
  char8_t* const added = buffer_ + (end_ - buffer_);
  const std::size_t room = static_cast<std::size_t>(buffer_ + TEXT_BUFFER_SIZE - end_);
  if (room == 0) return {0, next, end_};
  const std::ptrdiff_t got = read_file(fd_, added, room < capacity_ ? room : capacity_);
  if (got <= 0) {
    if (got < 0) error_ = errno;
    ended_ = true;
    return {0, next, end_};
  }
  end_ = take_block(added, static_cast<std::size_t>(got));
  return {end_ > added ? 1 : 0, next, end_};
}

int TextInput::close() {
  if (fd_ < 0) return -1;
  int result = close_file(fd_);
  fd_ = -1;
  ended_ = true;
  held_nuls_ = owed_nuls_ = 0;
  waiting_end_ = nullptr;
  next_ = end_ = buffer_;
  return result < 0 ? -1 : 0;
}

TextInput open_input(const char* path, std::size_t capacity) {
  bool inherited;
  int fd = open_for_reading(path, &inherited);
  if (fd < 0) return TextInput(-1, errno);
  FileIdentity identity;
  int error = 0;
  if (identify(fd, &identity) < 0) {
    error = errno;
  } else if (identity.kind == FileKind::directory) {
    error = EISDIR;
  }
  if (error != 0) {
    close_file(fd);
    return TextInput(-1, error);
  }
  return TextInput(fd, identity, capacity);
}

}  // namespace tab2fixed
