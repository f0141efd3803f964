// A large file converted on several threads, in pieces cut at line
// starts. No state of the conversion crosses an LF (CRs drop anywhere, a
// form feed counts only at a line's start, only the first SUB ends the
// text, and each piece's stream knows whether it starts after a line end,
// which decides its NUL padding), so writing the pieces' conversions in
// input order gives the bytes one conversion of the whole text gives.
// Memory is a fixed number of blocks, whatever the file's size or its
// longest line.
#pragma once

#include <cstddef>
#include <cstdint>

#include "convert/conversion_options.h"
#include "textio/buffered_run.h"
#include "textio/file_system.h"
#include "textio/text_input.h"
#include "textio/text_output.h"

namespace tab2fixed {

// The bytes read at a time: a piece is about that long, unless a line is.
inline constexpr std::size_t PIECE_SIZE = 512 * 1024;

// The least input that is converted in pieces: below it, starting and
// joining the threads costs more than they save.
inline constexpr std::uint64_t LEAST_INPUT_IN_PIECES = 4 * 1024 * 1024;

// The converting threads a run takes by default at most: past them the
// writer, not the conversion, sets the pace.
inline constexpr unsigned MOST_USEFUL_THREADS = 4;

// The most converting threads a run takes, whatever it is given: past a
// few the writer sets the pace, and each costs its blocks of memory.
inline constexpr unsigned MOST_THREADS = 16;

// How a conversion in pieces is run.
struct PieceSettings {
  // Converting threads, besides the one that reads and the caller's,
  // which writes; from 1 on, and MOST_THREADS at most are used.
  unsigned threads = MOST_USEFUL_THREADS;
  // Bytes read at a time, at least 1.
  std::size_t piece_size = PIECE_SIZE;
  // The buffer of each piece's streams, and so the most bytes written at once.
  std::size_t stream_capacity = TEXT_BUFFER_SIZE;
};

// The converting threads a run takes by default: one per processor, at
// most MOST_USEFUL_THREADS. Asking may read a file of the system.
unsigned default_thread_count();

// True when the input identified by `input` is converted in pieces, given
// more than one thread: a regular file of at least LEAST_INPUT_IN_PIECES.
// Pipes, devices and small files are converted on the caller's thread.
bool converts_in_pieces(const FileIdentity& input);

// Converts the rest of `in` into `out` as convert_tab_form(in, out,
// options) does, in pieces; both are borrowed and neither is closed, and
// `in` must not be read meanwhile. A failed read ends the text where it
// failed (in.error() tells), a failed write ends the run with a prefix of
// the output written (out.close() tells); every thread has ended when it
// returns. Returns false, having read and written nothing, when the
// threads or their memory cannot be had: the caller then converts alone.
bool convert_in_pieces(TextInput& in, TextOutput& out, const ConversionOptions& options,
                       const PieceSettings& settings);

}  // namespace tab2fixed
