// A DOS text file written from characters: every LF is stored as CR LF,
// every other byte as it stands, and nothing is added.
#pragma once

#include <cstddef>

#include "textio/block_file.h"
#include "textio/text_input.h"

namespace tab2fixed {

class TextOutput {
 public:
  // Adopts `fd`, which close() closes; a negative fd makes a stream that
  // failed to open, with `open_error` as its errno.
  explicit TextOutput(int fd, int open_error = 0);
  ~TextOutput();
  TextOutput(const TextOutput&) = delete;
  TextOutput& operator=(const TextOutput&) = delete;

  // True when the file was opened; a stream that failed to open writes nothing.
  bool is_open() const { return fd_ >= 0; }

  // True when the output was refused because it is the file being read.
  bool is_input_file() const { return is_input_file_; }

  // The errno of the failed open, of the first failed write or of the
  // failed close, or 0.
  int error() const;

  // Appends the low 8 bits of `c`; returns that byte's value, or -1 once a
  // write has failed, after which nothing more is stored.
  int put(int c);

  // Writes what is still buffered and closes the file; returns 0, or -1 when
  // any write, during the run or now, or the close failed, or when the
  // stream is not open.
  int close();

 private:
  friend class TextWriter;
  friend TextOutput create_output(const char* path, const TextInput* source);
  TextOutput(int fd, int open_error, bool is_input_file);

  // Hands the buffer, translated, to the file; returns 0 or -1 on failure.
  int write_out();

  int fd_;
  int open_error_;
  int close_error_ = 0;
  bool is_input_file_ = false;
  // Bytes as char8_t, which may not alias the cursor (see TextInput).
  char8_t buffer_[TEXT_BUFFER_SIZE];
  char8_t* tail_ = buffer_;
  BlockWriter file_;
};

// Writes a TextOutput, exactly as its put() does, through a copy of its write
// position that lives in the caller's frame, so that it stays in registers
// through a per-character loop (see TextReader). While a writer lives,
// nothing else may write its stream; it gives the position back as it goes.
class TextWriter {
 public:
  explicit TextWriter(TextOutput& out) : out_(out), tail_(out.tail_) {}
  ~TextWriter() { out_.tail_ = tail_; }
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;

  // As TextOutput::put().
  int put(int c) {
    if (tail_ == out_.buffer_ + TEXT_BUFFER_SIZE) [[unlikely]] {
      out_.tail_ = tail_;
      int written = out_.write_out();
      tail_ = out_.tail_;
      if (written < 0) return -1;
    }
    char8_t byte = static_cast<char8_t>(c);
    *tail_++ = byte;
    return byte;
  }

 private:
  TextOutput& out_;
  char8_t* tail_;
};

// The stream's own put() is a writer's, for one character.
inline int TextOutput::put(int c) { return TextWriter(*this).put(c); }

// Creates the file at `path`, or truncates it when it exists, for writing
// only; the result fails to open (is_open() false, error() the reason) when
// it cannot be created.
TextOutput create_output(const char* path);

// As create_output(path), except that when `path` names the very file that
// `*source` reads, that file is left untouched and the result fails to open
// with is_input_file() true.
TextOutput create_output(const char* path, const TextInput* source);

}  // namespace tab2fixed
