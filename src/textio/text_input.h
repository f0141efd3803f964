// A DOS text file read as characters: CR bytes are dropped, the first Ctrl-Z
// (SUB) ends the text, every other byte is delivered as it stands.
#pragma once

#include <cstddef>

#include "textio/block_file.h"
#include "textio/characters.h"

namespace tab2fixed {

// Characters held between two refills from the file.
inline constexpr std::size_t TEXT_BUFFER_SIZE = 512;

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
  int error() const { return open_error_ != 0 ? open_error_ : file_.error(); }

  // Returns the next character (0-255), or END_OF_INPUT once the text has
  // ended, and END_OF_INPUT ever after; a failed read ends the text.
  int get();

  // Hands back `c`, the character the latest get() returned, so that the
  // next get() returns it again; unget(END_OF_INPUT) does nothing.
  void unget(int c);

  // True when `fd` is this very regular file, by device and inode, so that
  // writing it would destroy the text being read.
  bool is_same_file(int fd) const;

  // Closes the file; returns 0, or -1 when the close fails or the stream is
  // not open.
  int close();

 private:
  friend class TextReader;

  // Translates the next bytes of the file into the buffer and returns the
  // first of them, or END_OF_INPUT when the text has ended.
  int refill();

  int fd_;
  int open_error_;
  bool ended_ = false;
  // The buffer holds bytes as char8_t, which unlike unsigned char may not
  // alias other objects: a store into it cannot change a cursor, so a
  // TextReader's cursors stay in registers across it.
  char8_t buffer_[TEXT_BUFFER_SIZE];
  char8_t* next_ = buffer_;
  char8_t* end_ = buffer_;
  BlockReader file_;
};

// Reads a TextInput, exactly as its get() and unget() do, through a copy of
// its read position that lives in the caller's frame. A cursor kept in the
// stream is loaded and stored through memory on every character; this copy
// stays in registers through a per-character loop. While a reader lives,
// nothing else may read its stream; it gives the position back as it goes.
class TextReader {
 public:
  explicit TextReader(TextInput& in) : in_(in), next_(in.next_), end_(in.end_) {}
  ~TextReader() { in_.next_ = next_; }
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;

  // As TextInput::get().
  int get() {
    if (next_ < end_) [[likely]]
      return *next_++;
    int c = in_.refill();
    next_ = in_.next_;
    end_ = in_.end_;
    return c;
  }

  // As TextInput::unget().
  void unget(int c) {
    // The character just read always stands right before next_, so that
    // cell is the slot for the one character handed back.
    if (c != END_OF_INPUT && next_ > in_.buffer_) *--next_ = static_cast<char8_t>(c);
  }

 private:
  TextInput& in_;
  char8_t* next_;
  char8_t* end_;
};

// The stream's own get() and unget() are a reader's, for one character.
inline int TextInput::get() { return TextReader(*this).get(); }
inline void TextInput::unget(int c) { TextReader(*this).unget(c); }

// Opens the existing file at `path` for reading only; the result fails to
// open (is_open() false, error() the reason) when it cannot be opened or is
// a directory.
TextInput open_input(const char* path);

}  // namespace tab2fixed
