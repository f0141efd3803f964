// The stream buffers: their size, their slack, and the runs of characters
// that stand in them, with the fast copy the slack allows: a short run
// moves as one fixed-size block instead of a call to memcpy with a length
// that changes every time.
#pragma once

#include <cstddef>
#include <cstring>

#include "textio/byte_scan.h"

namespace tab2fixed {

// Bytes held by each stream's one buffer, and so moved by one read or
// write of a file at most. A stream may be given a smaller capacity, as
// tests do so that every stop of the conversion meets every buffer edge.
inline constexpr std::size_t TEXT_BUFFER_SIZE = 128 * 1024;
// The least capacity: a buffer must hold a CR LF.
inline constexpr std::size_t LEAST_BUFFER_SIZE = 2;
static_assert(TEXT_BUFFER_SIZE >= LEAST_BUFFER_SIZE);

// The capacity a stream uses when asked for `capacity` bytes: that many,
// within [LEAST_BUFFER_SIZE, TEXT_BUFFER_SIZE].
constexpr std::size_t buffer_capacity(std::size_t capacity) {
  return capacity < LEAST_BUFFER_SIZE ? LEAST_BUFFER_SIZE : capacity > TEXT_BUFFER_SIZE ? TEXT_BUFFER_SIZE : capacity;
}


// The slack: bytes past the end of each stream buffer that are part of no
// text. This is the one statement of what lies there; the code that reads
// or writes past a span or a run refers here.
// - Input: a TextInput's buffer has BUFFER_SLACK readable bytes after its
//   capacity and one readable cell before its start. So whatever span
//   [next(), end()) it shows, the byte before next() and the BUFFER_SLACK
//   bytes from end() on can be read, and so can the BUFFER_SLACK bytes
//   after any run taken from it (end() is at most the capacity). What they
//   hold is left over or was never written: it is copied, or read and
//   masked off, never decided on.
// - Output: a TextOutput's buffer has BUFFER_SLACK writable bytes past its
//   limit, so a block of BUFFER_SLACK bytes may be stored at any tail up to
//   the limit. What lands past the new tail means nothing: the next write
//   starts at the tail and overwrites it.
// - What relies on it: copy_buffered_run() reads and writes a block of
//   BUFFER_SLACK bytes for a shorter run, OutputCursor::put_spaces() stores
//   one, and find_first_in() reads SCAN_READS_PAST_END bytes past its span.
inline constexpr std::size_t BUFFER_SLACK = 32;
static_assert(BUFFER_SLACK >= SCAN_READS_PAST_END);

// `count` characters at `data`, none of them an LF, in a TextInput's
// buffer, with its slack after them (see BUFFER_SLACK).
struct BufferedRun {
  const char8_t* data;
  std::size_t count;
};

// Copies `run` to `to` and returns the end of the copy, to + run.count.
//
// Safety, which the caller guarantees (see BUFFER_SLACK):
// - it reads run.data[0 .. max(run.count, BUFFER_SLACK)), which a
//   BufferedRun's slack covers;
// - it writes to[0 .. max(run.count, BUFFER_SLACK)): `to` is a tail no
//   later than the output's limit when run.count <= BUFFER_SLACK, and
//   what lands past to + run.count means nothing.
//
// The idea:
//   if run.count <= BUFFER_SLACK: move BUFFER_SLACK bytes, a constant size
//     the compiler turns into two vector moves
//   else: memcpy run.count bytes
//
// copy_run_plainly() is the naive twin the tests hold it against.
[[gnu::always_inline]] inline char8_t* copy_buffered_run(char8_t* to, BufferedRun run) {
  if (run.count <= BUFFER_SLACK) [[likely]] {
    std::memcpy(to, run.data, BUFFER_SLACK);
  } else {
    std::memcpy(to, run.data, run.count);
  }
  return to + run.count;
}

// Copies exactly the `run.count` bytes of `run` to `to`; returns the end of
// the copy.
inline char8_t* copy_run_plainly(char8_t* to, BufferedRun run) {
  std::memcpy(to, run.data, run.count);
  return to + run.count;
}

}  // namespace tab2fixed
