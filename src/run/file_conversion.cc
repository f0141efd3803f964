#include "run/file_conversion.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "convert/converter.h"
#include "textio/file_system.h"
#include "textio/tree_writes.h"
#include "textio/text_input.h"

namespace tab2fixed {
namespace {

// The whole of a file in memory, lent to a stream as one span; the cell
// before it and the slack after it are there, as a span needs.
class WholeFile final : public ByteSource {
 public:
  ByteSpan next_span() override {
    if (lent_) return {nullptr, 0};
    lent_ = true;
    return {data(), size_};
  }
  const char8_t* data() const { return storage_.data() + 1; }
  std::size_t size() const { return size_; }

  // Reads the regular file `fd` to its end, expecting `expected` bytes;
  // returns 0, or -1 with errno set. A byte more is asked for: a read of
  // a regular file that returns less has met its end, so one read serves
  // a file that did not grow. One that grows after the read is caught by
  // the look at its size before the rename.
  int read_all(int fd, std::size_t expected) {
    std::size_t room = expected + 1;
    for (;;) {
      storage_.resize(1 + room + BUFFER_SLACK);
      const std::size_t asked = room - size_;
      const std::ptrdiff_t got = read_file(fd, storage_.data() + 1 + size_, asked);
      if (got < 0) return -1;
      size_ += static_cast<std::size_t>(got);
      if (got == 0 || static_cast<std::size_t>(got) < asked) return 0;
      room *= 2;  // it grew since its status was taken
    }
  }

 private:
  std::vector<char8_t> storage_;
  std::size_t size_ = 0;
  bool lent_ = false;
};

class VectorSink final : public ByteSink {
 public:
  explicit VectorSink(std::vector<char8_t>* bytes) : bytes_(bytes) {}
  void store(const char8_t* bytes, std::size_t count) override { bytes_->insert(bytes_->end(), bytes, bytes + count); }

 private:
  std::vector<char8_t>* bytes_;
};

// Writes all of `bytes` to `fd`; returns 0, or the errno.
int write_all(int fd, const char8_t* bytes, std::size_t count) {
  for (std::size_t done = 0; done < count;) {
    const std::ptrdiff_t stored = write_file(fd, bytes + done, count - done);
    if (stored <= 0) return stored < 0 ? errno : ENOSPC;
    done += static_cast<std::size_t>(stored);
  }
  return 0;
}

// What the stream tells once the text has ended: text after its end, or a NUL in it.
FileResult judged(TextInput& in) {
  if (in.error() != 0) return {FileVerdict::read_failed, in.error()};
  if (in.delivered_nul()) return {FileVerdict::binary, 0};
  const int padding = in.only_padding_follows();
  if (padding < 0) return {FileVerdict::read_failed, in.error()};
  if (padding == 0) return {FileVerdict::text_after_end, 0};
  return {FileVerdict::converted, 0};
}

// Whether the `size` bytes of `a` and `b` are equal, both read from their start.
int same_bytes(int a, int b, std::int64_t size) {
  char8_t left[16 * 1024], right[sizeof left];
  for (std::int64_t offset = 0; offset < size;) {
    const std::ptrdiff_t got = read_file_at(a, left, sizeof left, offset);
    if (got <= 0) return got < 0 ? -1 : 0;
    for (std::ptrdiff_t done = 0; done < got;) {
      const std::ptrdiff_t more =
          read_file_at(b, right + done, static_cast<std::size_t>(got - done), offset + done);
      if (more <= 0) return more < 0 ? -1 : 0;
      done += more;
    }
    if (std::memcmp(left, right, static_cast<std::size_t>(got)) != 0) return 0;
    offset += got;
  }
  return 1;
}

FileResult convert_large(int in_fd, std::int64_t size, const ConversionOptions& options, LineEnd line_end,
                         bool write_unchanged, const std::function<int()>& make_output) {
  const int out_fd = make_output();
  if (out_fd < 0) return {FileVerdict::write_failed, errno};
  // The stream closes what it adopts: it is given a descriptor of its own.
  const int stream_fd = duplicate(out_fd);
  if (stream_fd < 0) return {FileVerdict::write_failed, errno};
  const int read_fd = duplicate(in_fd);
  TextInput in(read_fd, errno);
  if (!in.is_open()) {
    close_file(stream_fd);
    return {FileVerdict::read_failed, in.error()};
  }
  in.watch_for_nuls();
  TextOutput out(stream_fd, 0, TEXT_BUFFER_SIZE, line_end);
  in.end_when_failed(out.write_error());
  convert_tab_form(in, out, options);
  const int write_error = out.close() < 0 ? out.error() : 0;
  FileResult result = judged(in);
  if (result.verdict != FileVerdict::converted) return result;
  if (write_error != 0) return {FileVerdict::write_failed, write_error};
  if (!write_unchanged) {
    FileStatus written;
    if (status_of(out_fd, &written) < 0) return {FileVerdict::write_failed, errno};
    if (written.size == size) {
      const int same = same_bytes(in_fd, out_fd, size);
      if (same < 0) return {FileVerdict::read_failed, errno};
      if (same == 1) return {FileVerdict::unchanged, 0};
    }
  }
  return result;
}

// Converts the whole `file` into *converted and judges it: unchanged when
// the conversion is its own bytes.
FileResult convert_whole(WholeFile& file, const ConversionOptions& options, LineEnd line_end,
                         std::vector<char8_t>* converted) {
  converted->reserve(file.size() + file.size() / 8 + 64);
  FileResult result;
  {
    TextInput in(file);
    in.watch_for_nuls();
    VectorSink sink(converted);
    TextOutput out(sink, TEXT_BUFFER_SIZE, line_end);
    convert_tab_form(in, out, options);
    out.close();
    result = judged(in);
  }
  if (result.verdict != FileVerdict::converted) return result;
  if (converted->size() == file.size() && std::memcmp(converted->data(), file.data(), file.size()) == 0) {
    result.verdict = FileVerdict::unchanged;
  }
  return result;
}

}  // namespace

FileResult convert_file(int in_fd, std::int64_t size, const ConversionOptions& options, LineEnd line_end,
                        bool write_unchanged, const std::function<int()>& make_output) {
  if (size > LARGEST_FILE_IN_MEMORY) return convert_large(in_fd, size, options, line_end, write_unchanged, make_output);
  WholeFile file;
  if (file.read_all(in_fd, static_cast<std::size_t>(size < 0 ? 0 : size)) < 0) {
    return {FileVerdict::read_failed, errno};
  }
  std::vector<char8_t> converted;
  const FileResult result = convert_whole(file, options, line_end, &converted);
  if (result.verdict != FileVerdict::converted && result.verdict != FileVerdict::unchanged) return result;
  if (result.verdict == FileVerdict::unchanged && !write_unchanged) return result;
  const int out_fd = make_output();
  if (out_fd < 0) return {FileVerdict::write_failed, errno};
  if (const int error = write_all(out_fd, converted.data(), converted.size()); error != 0) {
    return {FileVerdict::write_failed, error};
  }
  return result;
}

FileResult convert_to_memory(int in_fd, std::int64_t size, const ConversionOptions& options, LineEnd line_end,
                             const std::function<void(std::string_view bytes, std::string_view converted)>& look) {
  WholeFile file;
  if (file.read_all(in_fd, static_cast<std::size_t>(size < 0 ? 0 : size)) < 0) {
    return {FileVerdict::read_failed, errno};
  }
  std::vector<char8_t> converted;
  const FileResult result = convert_whole(file, options, line_end, &converted);
  if (result.verdict == FileVerdict::converted || result.verdict == FileVerdict::unchanged) {
    look(std::string_view(reinterpret_cast<const char*>(file.data()), file.size()),
         std::string_view(reinterpret_cast<const char*>(converted.data()), converted.size()));
  }
  return result;
}

}  // namespace tab2fixed
