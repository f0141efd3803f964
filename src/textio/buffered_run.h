// The stream buffers: their size, and the runs of characters that stand
// in them, with the fast copy those allow: both stream buffers keep
// BUFFER_SLACK spare bytes past their end, so a short run moves as one
// fixed-size block instead of a call to memcpy with a length that changes
// every time.
#pragma once

#include <cstddef>
#include <cstring>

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


// Bytes past the end of each stream buffer that may be read (input) or
// written (output) without being part of the text.
inline constexpr std::size_t BUFFER_SLACK = 32;

// `count` characters at `data`, none of them an LF, in a TextInput's
// buffer: the BUFFER_SLACK bytes after them can be read, whatever they hold.
struct BufferedRun {
  const char8_t* data;
  std::size_t count;
};

// Copies `run` to `to` and returns the end of the copy, to + run.count.
//
// Safety, which the caller guarantees:
// - run.data[0 .. run.count + BUFFER_SLACK) can be read (a BufferedRun's
//   promise);
// - to[0 .. max(run.count, BUFFER_SLACK)) can be written: the output
//   buffer's slack takes what a fixed block writes past the run;
// - the bytes written past to + run.count hold nothing of meaning, and
//   the next write starts at to + run.count.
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
