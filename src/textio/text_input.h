// A DOS text file read as characters: CR bytes are dropped, the first Ctrl-Z
// (SUB) ends the text, and so does NUL padding: NUL bytes after the last
// line end (CRs aside) with nothing after them, which a transfer from a
// word-addressed machine leaves to fill its last word. Every other byte,
// NULs anywhere else among them, is delivered as it stands. The text
// is read in large blocks and served one character at a time or as the
// span of what is buffered; CRs are passed over as they are met, so no pass
// over the block is needed to drop them. A loop reads through an
// InputCursor, its own copy of the read position. The same stream reads a
// text held in memory, lent to it span by span by a ByteSource, with the
// same translation.
#pragma once

#include <cstddef>
#include <cstdint>

#include "textio/buffered_run.h"
#include "textio/characters.h"
#include "textio/file_system.h"

namespace tab2fixed {

// A run taken from a TextInput's buffer, and whether it begins with the
// character the latest get() returned.
struct TakenRun {
  BufferedRun run;
  bool holds_current;
};

// Bytes held in memory, in the order a file would hold them.
struct ByteSpan {
  const char8_t* data;
  std::size_t size;
};

// Where a TextInput on memory takes its bytes: the spans of a text, lent one
// after another.
class ByteSource {
 public:
  // The next span of the text's bytes as a file holds them (CRs and SUBs
  // still in), lent until the next call; an empty span once there are no
  // more. The byte before `data` and BUFFER_SLACK bytes after the span
  // must be readable, whatever they hold.
  virtual ByteSpan next_span() = 0;

 protected:
  ~ByteSource() = default;
};

class TextInput {
 public:
  // Adopts `fd`, which close() closes, reading `capacity` bytes at a time
  // (see buffer_capacity()); a negative fd makes a stream that failed to
  // open, with `open_error` as its errno.
  explicit TextInput(int fd, int open_error = 0, std::size_t capacity = TEXT_BUFFER_SIZE);
  // Reads the spans of `source`, which must outlive the stream, in place:
  // its bytes are not copied. `after_line_end` says that the text lent
  // follows a line end of the file it was cut from, as NUL padding counts
  // it (see below).
  explicit TextInput(ByteSource& source, bool after_line_end = false);
  ~TextInput();
  TextInput(const TextInput&) = delete;
  TextInput& operator=(const TextInput&) = delete;

  // True when the file was opened, or the stream reads memory; a stream
  // that failed to open yields no text.
  bool is_open() const { return fd_ >= 0 || source_ != nullptr; }

  // The errno of the failed open or of the first failed read, or 0.
  int error() const { return error_; }

  // The identity of the file read, learnt when it was opened.
  const FileIdentity& identity() const { return identity_; }

  // Returns the next character (0-255), or END_OF_INPUT once the text has
  // ended, and END_OF_INPUT ever after; a failed read ends the text.
  int get();

  // Hands back `c`, the character the latest get() returned, so that the
  // next get() returns it again; unget(END_OF_INPUT) does nothing.
  void unget(int c);

  // The bytes buffered and not yet taken, [next(), end()): what get() would
  // return next, cut at the first SUB and before NULs that may be padding,
  // but with its CRs still in. Empty does not mean the end of the text:
  // get() reads on.
  const char8_t* next() const { return next_; }
  const char8_t* end() const { return end_; }

  // Makes the text end, at the next read of the file, once `*write_error`
  // is not 0: a run into a full disk or a closed pipe then stops
  // promptly, however long the input. The int must outlive the reads.
  void end_when_failed(const int* write_error) { halt_on_ = write_error; }

  // Moves up to `size` of the text's next bytes as the file holds them
  // (CRs still in, NULs that may be padding too) to `to`: first what the
  // stream holds (what is buffered, the NULs owed or held and the block
  // waiting behind them), then straight from the file, up to the first SUB
  // and that SUB with them, so that a stream reading the blocks ends its
  // text there as this one would. Returns how many, 0 once the text has
  // ended (error() tells a failed read from the end). For a stream on a
  // file that is read no other way meanwhile; end_when_failed() does not
  // apply, the caller decides when to stop.
  std::size_t read_block(char8_t* to, std::size_t size);

  // From now on, notes whether the text delivers a NUL (one that is not
  // padding): text of that kind is a binary file, not a source. A stream
  // not asked looks at no byte for it.
  void watch_for_nuls() { watching_nuls_ = true; }

  // True when watch_for_nuls() was asked and a NUL was delivered as text.
  bool delivered_nul() const { return delivered_nul_; }

  // True once the text has ended at a SUB, not at the end of the file.
  bool ended_at_sub() const { return ended_at_sub_; }

  // After the text has ended at a SUB, reads the rest of the file and
  // learns whether it is only padding: NULs and further SUBs, which CP/M
  // and DOS wrote to fill a last record. Returns 1 when it is (or when the
  // text did not end at a SUB), 0 when other bytes follow, -1 with error()
  // set when the rest cannot be read. Reads no more than it must.
  int only_padding_follows();

  // Closes the file; returns 0, or -1 when the close fails or the stream is
  // not open. A stream on memory has nothing to close and returns 0.
  int close();

 private:
  friend TextInput open_input(const char* path, std::size_t capacity);
  TextInput(int fd, const FileIdentity& identity, std::size_t capacity) : TextInput(fd, 0, capacity) {
    identity_ = identity;
  }

  friend class InputCursor;

  // What a cursor holds after a read past the buffered bytes: the
  // character read and the position after it.
  struct Refilled {
    int c;
    const char8_t* next;
    const char8_t* end;
  };

  // Returns the next character that is not a CR from `next` on, reading on
  // into further blocks as needed, or END_OF_INPUT when the text has ended;
  // the position is handed back by value, so that a cursor's own copy
  // never has its address taken and stays in registers.
  Refilled get_past_cr(const char8_t* next);
  // Takes the `got` bytes just read into the buffer at `from` and returns
  // the end of what can be served from them now: before a SUB, and before
  // NULs at their end that follow a line end, which are held until what
  // comes after them shows whether they are padding.
  const char8_t* take_block(const char8_t* from, std::size_t got);
  const char8_t* take_block_slowly(const char8_t* from, const char8_t* end);
  // Serves what waits: the NULs owed, then the block behind them; returns
  // the start of what is served.
  const char8_t* serve_waiting();

  // Adds one read's bytes after end_, keeping [next, end_) buffered; see
  // InputCursor::read_ahead(). Refilled::c is 1 when bytes were added, 0
  // when none were.
  Refilled read_ahead(const char8_t* next);

  // Takes up to `most` bytes of the source: what is left of the span lent
  // last, or else of the next one; none at its end.
  ByteSpan take_from_source(std::size_t most);

  int fd_;
  int error_;
  bool ended_;
  FileIdentity identity_;
  const int* halt_on_ = nullptr;
  ByteSource* source_ = nullptr;
  // What is left of the span lent last, past what the stream has taken of
  // it; and whether next_ and end_ lie in that span, not in the buffer.
  ByteSpan pending_{};
  bool in_place_ = false;
  std::size_t capacity_;
  // NUL padding. held_nuls_ counts the NULs read after the last line end,
  // not yet delivered, that are padding if the file ends after them;
  // owed_nuls_ those that turned out to be text and go out before the
  // block that waits behind them in the buffer, up to waiting_end_
  // (nullptr when none waits). last_byte_ is the last byte other than CR
  // of all read before the bytes taken next, or -1.
  std::uint64_t held_nuls_ = 0;
  std::uint64_t owed_nuls_ = 0;
  const char8_t* waiting_end_ = nullptr;
  // Where the waiting block starts: in the buffer, or in a span read in place.
  const char8_t* waiting_from_ = nullptr;
  // A SUB ended the text and read_block() has not yet handed it on.
  bool sub_to_hand_on_ = false;
  bool ended_at_sub_ = false;
  bool watching_nuls_ = false;
  bool delivered_nul_ = false;
  // The bytes read after the SUB that ended the text, still buffered.
  const char8_t* after_sub_ = nullptr;
  const char8_t* after_sub_end_ = nullptr;
  int last_byte_ = -1;
  // Bytes as char8_t, which unlike unsigned char may not alias other
  // objects: a store into a buffer cannot change a cursor, so cursors stay
  // in registers across it. The cell before the text and the slack after
  // it are described at BUFFER_SLACK.
  char8_t storage_[1 + TEXT_BUFFER_SIZE + BUFFER_SLACK];
  char8_t* const buffer_ = storage_ + 1;
  // The position where the latest cursor left off.
  const char8_t* next_ = buffer_;
  const char8_t* end_ = buffer_;
};

// The read position of a TextInput, taken over for as long as the cursor
// lives and handed back when it goes; the stream must not be read any
// other way meanwhile. A loop holds its cursor as a local, whose fields
// the compiler keeps in registers: a store into the output cannot move
// them, as it could move a member of the stream.
class InputCursor {
 public:
  explicit InputCursor(TextInput& in) : in_(in), next_(in.next_), end_(in.end_) {}
  ~InputCursor() { in_.next_ = next_; }
  InputCursor(const InputCursor&) = delete;
  InputCursor& operator=(const InputCursor&) = delete;

  // As TextInput::get().
  int get() {
    if (next_ < end_) [[likely]] {
      int c = *next_++;
      if (c != CR) [[likely]]
        return c;
      // The CR of a CR LF is passed over here, without a call.
      if (next_ < end_ && *next_ != CR) return *next_++;
    }
    const TextInput::Refilled refilled = in_.get_past_cr(next_);
    next_ = refilled.next;
    end_ = refilled.end;
    return refilled.c;
  }

  // As TextInput::unget(). The character is still in the buffer, right
  // before next(), so this only steps back.
  void unget(int c) {
    if (c != END_OF_INPUT) --next_;
  }

  // As TextInput::next() and end().
  const char8_t* next() const { return next_; }
  const char8_t* end() const { return end_; }

  // Buffers more of the text without taking any of it: [next(), end())
  // stays buffered, moved to the start of the buffer when the room after
  // it is short of one read, and one read of at most the stream's
  // capacity is added after it (cut at a SUB and before NULs that may be
  // padding, as ever). Returns false, and adds nothing, once the text has
  // ended, while such NULs wait after a buffered line end, or when the
  // buffer is full: there is room for a read while next() to end() spans
  // less than TEXT_BUFFER_SIZE bytes. next() and end() may move: a
  // position inside the buffer is kept across the call as its distance
  // from next().
  bool read_ahead() {
    const TextInput::Refilled refilled = in_.read_ahead(next_);
    next_ = refilled.next;
    end_ = refilled.end;
    return refilled.c != 0;
  }

  // Takes the buffered characters before `stop`, which lies in [next(),
  // end()], and returns them as a run. When the byte right before next()
  // is `current`, the character the latest get() returned (it almost
  // always is that very character), the run begins with it, so that both
  // go out as one piece; holds_current then tells the caller not to write
  // `current` itself. The byte may be one left over from before a refill:
  // being equal, it writes the same output.
  TakenRun take_run_to(const char8_t* stop, int current) {
    const bool holds_current = next_[-1] == current;
    const char8_t* start = next_ - (holds_current ? 1 : 0);
    next_ = stop;
    return {{start, static_cast<std::size_t>(stop - start)}, holds_current};
  }

 private:
  TextInput& in_;
  const char8_t* next_;
  const char8_t* end_;
};

inline int TextInput::get() { return InputCursor(*this).get(); }

inline void TextInput::unget(int c) { InputCursor(*this).unget(c); }

// Opens the existing file at `path` for reading only, `capacity` bytes at a
// time (a /dev/std* or /dev/fd/N path names a descriptor already held,
// which is duplicated); the result fails to open (is_open() false, error()
// the reason) when it cannot be opened, is a directory, or its identity
// cannot be learnt.
TextInput open_input(const char* path, std::size_t capacity = TEXT_BUFFER_SIZE);

}  // namespace tab2fixed
