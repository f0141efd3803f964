// A DOS text file written from characters: every LF is stored as CR LF
// (or as it stands, for a stream made with Unix line ends), every other
// byte as it stands, and nothing is added. A loop writes through an
// OutputCursor, its own copy of the write position. The same stream writes
// into memory, handing each full buffer to a ByteSink with the same
// translation.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstring>

#include "textio/buffered_run.h"
#include "textio/characters.h"
#include "textio/file_system.h"

namespace tab2fixed {

// How an LF is stored: as CR LF, the DOS line end, or as it stands.
enum class LineEnd { crlf, lf };

// Where a TextOutput into memory stores its bytes.
class ByteSink {
 public:
  // Takes `count` bytes as a file would store them (each LF already as the
  // stream's line end); they are the sink's to copy, and are gone once it
  // returns.
  virtual void store(const char8_t* bytes, std::size_t count) = 0;

 protected:
  ~ByteSink() = default;
};

class TextOutput {
 public:
  // Adopts `fd`, which close() closes, writing `capacity` bytes at a time
  // (see buffer_capacity()) and each LF as `line_end` says; a negative fd
  // makes a stream that failed to open, with `open_error` as its errno.
  explicit TextOutput(int fd, int open_error = 0, std::size_t capacity = TEXT_BUFFER_SIZE,
                      LineEnd line_end = LineEnd::crlf)
      : TextOutput(fd, open_error, false, capacity, line_end) {}
  // Stores into `sink`, which must outlive the stream, `capacity` bytes at
  // a time and each LF as `line_end` says; it never fails.
  explicit TextOutput(ByteSink& sink, std::size_t capacity = TEXT_BUFFER_SIZE, LineEnd line_end = LineEnd::crlf);
  ~TextOutput();
  TextOutput(const TextOutput&) = delete;
  TextOutput& operator=(const TextOutput&) = delete;

  // True when the file was opened, or the stream writes into memory; a
  // stream that failed to open writes nothing.
  bool is_open() const { return fd_ >= 0 || sink_ != nullptr; }

  // True when the output was refused because it is the file being read.
  bool is_input_file() const { return is_input_file_; }

  // How the stream stores an LF, chosen when it was made.
  LineEnd line_end() const { return line_end_; }

  // The errno of the failed open, of the first failed write or of the
  // failed close, or 0.
  int error() const;

  // True once a write to the file has failed; nothing more is stored then.
  bool failed() const { return write_error_ != 0; }

  // The errno of the first failed write, 0 until then, where a reader can
  // watch it (TextInput::end_when_failed) for as long as the stream lives.
  const int* write_error() const { return &write_error_; }

  // Appends the low 8 bits of `c` (an LF as line_end() says); returns that
  // byte's value, or -1 once a write has failed or when the stream is not
  // open.
  int put(int c);

  // Appends the `count` characters at `run`, which hold no LF, as they stand.
  void write(const char8_t* run, std::size_t count);

  // Writes what is buffered, then the `count` bytes at `bytes`, which are
  // already as the file stores them, with the failures of any write; not
  // while a cursor holds the stream.
  void write_stored(const char8_t* bytes, std::size_t count);

  // Writes what is still buffered and closes the file; returns 0, or -1 when
  // any write, during the run or now, or the close failed, or when the
  // stream is not open. A stream into memory hands its sink the rest and
  // returns 0.
  int close();

 private:
  friend TextOutput create_output(const char* path, const FileIdentity* source, std::size_t capacity,
                                  LineEnd line_end);
  TextOutput(int fd, int open_error, bool is_input_file, std::size_t capacity, LineEnd line_end);

  template <LineEnd>
  friend class OutputCursor;

  // Hands the buffer up to `tail` to the file, retrying after a short
  // write, and returns the emptied buffer's start; after the first failed
  // write it only empties it.
  char8_t* flush(char8_t* tail);
  // Writes [rest, end) to the file, retrying after a short write; stops at
  // the first failed write, and writes nothing after one.
  void store(const char8_t* rest, const char8_t* end);
  // Appends the `count` characters at `run` after `tail`, flushing each
  // time the buffer fills; returns the new tail.
  char8_t* write_in_parts(char8_t* tail, const char8_t* run, std::size_t count);
  // Appends `count` SPACEs as write_in_parts() appends characters.
  char8_t* put_spaces_in_parts(char8_t* tail, std::size_t count);

  int fd_;
  int open_error_;
  int write_error_ = 0;
  int close_error_ = 0;
  bool is_input_file_;
  LineEnd line_end_;
  ByteSink* sink_ = nullptr;
  // Where the latest cursor left off, and the end of the room.
  char8_t* tail_ = buffer_;
  char8_t* const limit_;
  // Bytes as char8_t, which may not alias the cursor (see TextInput), with
  // the slack past the limit (see BUFFER_SLACK).
  char8_t buffer_[TEXT_BUFFER_SIZE + BUFFER_SLACK];
  static const char8_t SPACES[BUFFER_SLACK];
};

// The write position of a TextOutput, taken over for as long as the cursor
// lives and handed back when it goes; the stream must not be written any
// other way meanwhile. Held as a local, it stays in registers (see
// InputCursor). The line end is part of the cursor's type, which must be
// the stream's, so that the default CR LF costs its one compare and the
// LF-only form not even that: a loop that writes both kinds is built once
// for each (see convert_tab_form()).
template <LineEnd END = LineEnd::crlf>
class OutputCursor {
 public:
  explicit OutputCursor(TextOutput& out) : out_(out), tail_(out.tail_), limit_(out.limit_) {
    assert(out.line_end() == END);
  }
  ~OutputCursor() { out_.tail_ = tail_; }
  OutputCursor(const OutputCursor&) = delete;
  OutputCursor& operator=(const OutputCursor&) = delete;

  // Appends the low 8 bits of `c`, an LF as END says.
  void put(int c) {
    if (limit_ - tail_ < 2) [[unlikely]]
      tail_ = out_.flush(tail_);
    char8_t byte = static_cast<char8_t>(c);
    if constexpr (END == LineEnd::crlf) {
      if (byte == LF) *tail_++ = CR;
    }
    *tail_++ = byte;
  }

  // As TextOutput::write().
  void write(const char8_t* run, std::size_t count) {
    if (count <= static_cast<std::size_t>(limit_ - tail_)) [[likely]] {
      std::memcpy(tail_, run, count);
      tail_ += count;
      return;
    }
    tail_ = out_.write_in_parts(tail_, run, count);
  }

  // As write(), for a run in a TextInput's buffer, moved by
  // copy_buffered_run().
  void write_buffered(BufferedRun run) {
    if (run.count <= static_cast<std::size_t>(limit_ - tail_)) [[likely]] {
      tail_ = copy_buffered_run(tail_, run);
      return;
    }
    tail_ = out_.write_in_parts(tail_, run.data, run.count);
  }

  // Appends `count` SPACEs.
  void put_spaces(std::size_t count) {
    if (count <= BUFFER_SLACK && count <= static_cast<std::size_t>(limit_ - tail_)) [[likely]] {
      std::memcpy(tail_, TextOutput::SPACES, BUFFER_SLACK);
      tail_ += count;
      return;
    }
    tail_ = out_.put_spaces_in_parts(tail_, count);
  }

 private:
  TextOutput& out_;
  char8_t* tail_;
  char8_t* const limit_;
};

inline int TextOutput::put(int c) {
  if (line_end_ == LineEnd::lf) {
    OutputCursor<LineEnd::lf>(*this).put(c);
  } else {
    OutputCursor<LineEnd::crlf>(*this).put(c);
  }
  return !is_open() || failed() ? -1 : static_cast<char8_t>(c);
}

// A run holds no LF, so either cursor writes it alike.
inline void TextOutput::write(const char8_t* run, std::size_t count) {
  char8_t* tail = tail_;
  if (count <= static_cast<std::size_t>(limit_ - tail)) {
    std::memcpy(tail, run, count);
    tail_ = tail + count;
    return;
  }
  tail_ = write_in_parts(tail, run, count);
}

// Creates the file at `path`, or truncates it when it exists, for writing
// only, `capacity` bytes at a time, each LF as `line_end` says; the result
// fails to open (is_open() false, error() the reason) when it cannot be
// created. A /dev/std* or /dev/fd/N path names a descriptor already held:
// it is duplicated and written where it stands, never truncated. When
// `source` is given and `path` names that file (the input being read), or
// the file's identity cannot be learnt, the file is left untouched and the
// result fails to open, with is_input_file() true for the same file.
TextOutput create_output(const char* path, const FileIdentity* source = nullptr,
                         std::size_t capacity = TEXT_BUFFER_SIZE, LineEnd line_end = LineEnd::crlf);

}  // namespace tab2fixed
