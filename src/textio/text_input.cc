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

TextInput::TextInput(ByteSource& source, bool after_line_end) : TextInput(-1, 0) {
  ended_ = false;
  source_ = &source;
  if (after_line_end) last_byte_ = LF;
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
    if (source_ != nullptr) {
      // A span of memory is read where it stands.
      const ByteSpan span = take_from_source(static_cast<std::size_t>(-1));
      if (span.size == 0) {
        held_nuls_ = 0;
        ended_ = true;
        return {END_OF_INPUT, next, end_};
      }
      in_place_ = true;
      next = span.data;
      end_ = take_block(span.data, span.size);
      continue;
    }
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
    sub_to_hand_on_ = true;
    ended_at_sub_ = true;
    after_sub_ = end + 1;
    after_sub_end_ = from + got;
  }
  if (held_nuls_ == 0 && (end == from || end[-1] != 0 || ended_)) [[likely]] {
    last_byte_ = last_byte_in(from, end, last_byte_);
    if (watching_nuls_ && std::memchr(from, 0, static_cast<std::size_t>(end - from)) != nullptr) delivered_nul_ = true;
    return end;
  }
  const char8_t* served = take_block_slowly(from, end);
  // Held NULs that turned out to be text, and NULs of the block served now
  // or once the owed ones are out, are text NULs.
  if (watching_nuls_) {
    const char8_t* delivered_end = waiting_end_ != nullptr ? waiting_end_ : served;
    if (owed_nuls_ > 0 || std::memchr(from, 0, static_cast<std::size_t>(delivered_end - from)) != nullptr) {
      delivered_nul_ = true;
    }
  }
  return served;
}

int TextInput::only_padding_follows() {
  if (!ended_at_sub_) return 1;
  auto padding = [](const char8_t* from, const char8_t* end) {
    return std::all_of(from, end, [](char8_t byte) { return byte == 0 || byte == SUB; });
  };
  if (!padding(after_sub_, after_sub_end_)) return 0;
  after_sub_ = after_sub_end_ = nullptr;
  for (;;) {
    if (source_ != nullptr) {
      const ByteSpan span = take_from_source(static_cast<std::size_t>(-1));
      if (span.size == 0) return 1;
      if (!padding(span.data, span.data + span.size)) return 0;
      continue;
    }
    if (fd_ < 0) return 1;
    char8_t block[4096];
    const std::ptrdiff_t got = read_file(fd_, block, sizeof block);
    if (got < 0) {
      error_ = errno;
      return -1;
    }
    if (got == 0) return 1;
    if (!padding(block, block + got)) return 0;
  }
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
  waiting_from_ = from;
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
  return waiting_from_;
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
  if (in_place_) {
    // A span read where it stands grows in the buffer: what is left of it
    // is copied there first.
    if (kept >= TEXT_BUFFER_SIZE) return {0, next, end_};
    storage_[0] = next[-1];
    std::memcpy(buffer_, next, kept);
    next = buffer_;
    end_ = buffer_ + kept;
    in_place_ = false;
  } else if (static_cast<std::size_t>(buffer_ + TEXT_BUFFER_SIZE - end_) < capacity_ && next > buffer_) {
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
  std::ptrdiff_t got;
  if (source_ != nullptr) {
    const ByteSpan span = take_from_source(room < capacity_ ? room : capacity_);
    // An empty span, at the source's end, may point nowhere.
    if (span.size > 0) std::memcpy(added, span.data, span.size);
    got = static_cast<std::ptrdiff_t>(span.size);
  } else {
    got = read_file(fd_, added, room < capacity_ ? room : capacity_);
  }
  if (got <= 0) {
    if (got < 0) error_ = errno;
    ended_ = true;
    return {0, next, end_};
  }
  end_ = take_block(added, static_cast<std::size_t>(got));
  return {end_ > added ? 1 : 0, next, end_};
}

ByteSpan TextInput::take_from_source(std::size_t most) {
  if (pending_.size == 0) pending_ = source_->next_span();
  const ByteSpan taken{pending_.data, std::min(most, pending_.size)};
  pending_ = {pending_.data + taken.size, pending_.size - taken.size};
  return taken;
}

std::size_t TextInput::read_block(char8_t* to, std::size_t size) {
  // What the stream holds goes first, as the file held it: the buffered
  // bytes, the NULs owed and the block behind them, the NULs held. Whoever
  // reads the blocks decides the NULs afresh.
  if (next_ < end_) {
    const std::size_t count = std::min(size, static_cast<std::size_t>(end_ - next_));
    std::memcpy(to, next_, count);
    next_ += count;
    return count;
  }
  if (owed_nuls_ > 0 || (waiting_end_ == nullptr && held_nuls_ > 0)) {
    std::uint64_t& nuls = owed_nuls_ > 0 ? owed_nuls_ : held_nuls_;
    const std::size_t count = nuls < size ? static_cast<std::size_t>(nuls) : size;
    std::memset(to, 0, count);
    nuls -= count;
    return count;
  }
  if (waiting_end_ != nullptr) {
    next_ = waiting_from_;
    end_ = waiting_end_;
    waiting_end_ = nullptr;
    return read_block(to, size);
  }
  // The SUB that ended the text goes on too: NULs before it are text, and
  // whoever reads the blocks must see that.
  if (sub_to_hand_on_ && size > 0) {
    sub_to_hand_on_ = false;
    *to = SUB;
    return 1;
  }
  if (ended_ || fd_ < 0) return 0;
  const std::ptrdiff_t got = read_file(fd_, to, size);
  if (got <= 0) {
    if (got < 0) error_ = errno;
    ended_ = true;
    return 0;
  }
  std::size_t count = static_cast<std::size_t>(got);
  if (const void* sub = std::memchr(to, SUB, count)) {
    count = static_cast<std::size_t>(static_cast<const char8_t*>(sub) - to) + 1;
    ended_ = true;
  }
  return count;
}

int TextInput::close() {
  if (source_ != nullptr) {
    source_ = nullptr;
    pending_ = {};
    in_place_ = false;
    ended_ = true;
    held_nuls_ = owed_nuls_ = 0;
    waiting_end_ = nullptr;
    sub_to_hand_on_ = false;
    next_ = end_ = buffer_;
    return 0;
  }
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
