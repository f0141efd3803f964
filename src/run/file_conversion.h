// One file of a tree converted exactly as the two-path form converts it,
// and judged: unchanged, or cut short by the conversion.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "convert/conversion_options.h"
#include "textio/text_output.h"

namespace tab2fixed {

// What became of one file's conversion.
enum class FileVerdict {
  converted,        // written to the output
  unchanged,        // its conversion is its own bytes; written only when asked
  text_after_end,   // text follows the SUB that ends it: nothing written
  binary,           // a NUL that is not padding: nothing written
  read_failed,      // nothing kept; `error` says why
  write_failed,     // the output is to be discarded; `error` says why
};

struct FileResult {
  FileVerdict verdict = FileVerdict::converted;
  int error = 0;
};

// Files up to this size are read whole into memory, converted there and
// compared with their own bytes in the same pass, so that each is read
// once; a larger one is converted as a stream and compared afterwards.
inline constexpr std::int64_t LARGEST_FILE_IN_MEMORY = 16 * 1024 * 1024;

// Converts the regular file open for reading on `in_fd`, of `size` bytes
// as its status said, as `options` and `line_end` say. `make_output` is
// called at most once, only when something is to be written (always when
// `write_unchanged`, else only when the conversion differs from the file),
// and returns a descriptor to write to, which stays the caller's, or -1
// with errno set. A file whose conversion would drop text, or that holds
// a NUL inside its text, is refused before anything is written. `in_fd`
// is left open.
FileResult convert_file(int in_fd, std::int64_t size, const ConversionOptions& options, LineEnd line_end,
                        bool write_unchanged, const std::function<int()>& make_output);

// Reads the regular file open on `in_fd` whole, whatever its size, and
// converts it in memory, judged as convert_file() judges it; writes
// nothing. When it is converted or unchanged, calls `look` with the
// file's bytes and its conversion before returning. `in_fd` is left open.
FileResult convert_to_memory(int in_fd, std::int64_t size, const ConversionOptions& options, LineEnd line_end,
                             const std::function<void(std::string_view bytes, std::string_view converted)>& look);

}  // namespace tab2fixed
