// The sink that writes a conversion into a DOS text file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "textio/text_output.h"

namespace tab2fixed {

// Writes each call of the converter as the bytes it stands for, each line
// end as END (the stream's own line_end()); holds the stream's write
// position while it lives (see OutputCursor), and the stream's close()
// reports any failed write.
template <LineEnd END>
class FileSink {
 public:
  explicit FileSink(TextOutput& out) : out_(out) {}
  FileSink(const FileSink&) = delete;
  FileSink& operator=(const FileSink&) = delete;

  void page() { out_.put(FF); }
  void directive() {}
  void copy(int c, std::int64_t, std::int64_t) { out_.put(c); }
  void copy_run(BufferedRun run, std::int64_t, std::int64_t) { out_.write_buffered(run); }
  void fill(std::int64_t, std::int64_t width) { spaces(width); }
  void mark(int, int written, std::int64_t, std::int64_t) { out_.put(written); }
  void drop(int, std::int64_t, std::int64_t) {}
  void fit_line() {}
  void expand_tab(std::int64_t, std::int64_t width, std::int64_t) { spaces(width); }
  void align_bang(int, std::int64_t, std::int64_t width, std::int64_t) { spaces(width); }
  void end_line() { out_.put(LF); }

 private:
  void spaces(std::int64_t width) { out_.put_spaces(static_cast<std::size_t>(width)); }

  OutputCursor<END> out_;
};

}  // namespace tab2fixed
