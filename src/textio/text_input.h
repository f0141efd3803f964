// A DOS text file read as characters: CR bytes are dropped, the first Ctrl-Z
// (SUB) ends the text, every other byte is delivered as it stands. The text
// is read in large blocks and served one character at a time or as the
// span of what is buffered; CRs are passed over as they are met, so no pass
// over the block is needed to drop them.
#pragma once

#include <cstddef>

#include "textio/characters.h"
#include "textio/file_open.h"

#ifndef TAB2FIXED_BUFFER_SIZE
#define TAB2FIXED_BUFFER_SIZE (128 * 1024)
#endif

namespace tab2fixed {

// Bytes moved by one read or write of a file, and held by each stream's one
// buffer. A test build sets it to a few bytes so that every stop of the
// conversion falls on every buffer edge.
inline constexpr std::size_t TEXT_BUFFER_SIZE = TAB2FIXED_BUFFER_SIZE;
static_assert(TEXT_BUFFER_SIZE >= 2, "a buffer must hold a CR LF");

// Bytes past the end of each buffer that may be read or written, so that a
// short run moves as one fixed-size block instead of a call.
inline constexpr std::size_t BUFFER_SLACK = 32;

class TextOutput;

class TextInput {
 public:
  // Adopts `fd`, which close() closes; a negative fd makes a stream that
  // failed to open, with `open_error` as its errno.
  explicit TextInput(int fd, int open_error = 0);
  ~TextInput();
  TextInput(const TextInput&) = delete;
  TextInput& operator=(const TextInput&) = delete;

  // True when the file was opened; a stream that failed to open yields no text.
  bool is_open() const { return fd_ >= 0; }

  // The errno of the failed open or of the first failed read, or 0.
  int error() const { return error_; }

  // The identity of the file read, learnt when it was opened.
  const FileIdentity& identity() const { return identity_; }

  // Returns the next character (0-255), or END_OF_INPUT once the text has
  // ended, and END_OF_INPUT ever after; a failed read ends the text.
  int get() {
    if (next_ < end_) [[likely]] {
      int c = *next_++;
      if (c != CR) [[likely]]
        return c;
      // The CR of a CR LF is passed over here, without a call.
      if (next_ < end_ && *next_ != CR) return *next_++;
    }
    return get_past_cr();
  }

  // Hands back `c`, the character the latest get() returned, so that the
  // next get() returns it again; unget(END_OF_INPUT) does nothing. The
  // character is still in the buffer, so this only steps back.
  void unget(int c) {
    if (c != END_OF_INPUT && next_ > buffer_) --next_;
  }

  // The bytes buffered and not yet taken, [next(), end()): what get() would
  // return next, cut at the first SUB, but with its CRs still in: a caller
  // that takes a run from here stops at each CR and leaves it to get(),
  // which passes over it. Empty does not mean the end of the text: get()
  // reads on. Every position in the span has BUFFER_SLACK readable bytes
  // after it, whatever they hold past end().
  const char8_t* next() const { return next_; }
  const char8_t* end() const { return end_; }

  // The byte right before next(), always readable: the character the
  // latest get() returned, unless unget() has stepped back over it or it
  // came before a refill, when the byte is left over from earlier. A caller
  // that finds it equal to the character it holds may copy it from here.
  const char8_t* previous() const { return next_ - 1; }

  // Takes the buffered characters before `p`, which lies in [next(), end()].
  void skip_to(const char8_t* p) { next_ = buffer_ + (p - buffer_); }

  // Makes the text end, at the next read of the file, once a write to
  // `output` has failed: a run into a full disk or a closed pipe then
  // stops promptly, however long the input.
  void end_when_failed(const TextOutput& output) { halt_on_ = &output; }

  // Closes the file; returns 0, or -1 when the close fails or the stream is
  // not open.
  int close();

 private:
  friend TextInput open_input(const char* path);
  TextInput(int fd, const FileIdentity& identity) : TextInput(fd) { identity_ = identity; }

  // Returns the next character that is not a CR, reading on into further
  // blocks as needed, or END_OF_INPUT when the text has ended.
  int get_past_cr();

  int fd_;
  int error_;
  bool ended_;
  FileIdentity identity_;
  const TextOutput* halt_on_ = nullptr;
  // Bytes as char8_t, which unlike unsigned char may not alias other
  // objects: a store into a buffer cannot change a cursor, so cursors stay
  // in registers across it. One cell before the text keeps previous()
  // readable at its start.
  char8_t storage_[1 + TEXT_BUFFER_SIZE + BUFFER_SLACK];
  char8_t* const buffer_ = storage_ + 1;
  char8_t* next_ = buffer_;
  char8_t* end_ = buffer_;
};

// Opens the existing file at `path` for reading only (a /dev/std* or
// /dev/fd/N path names a descriptor already held, which is duplicated); the
// result fails to open (is_open() false, error() the reason) when it cannot
// be opened, is a directory, or its identity cannot be learnt.
TextInput open_input(const char* path);

}  // namespace tab2fixed
