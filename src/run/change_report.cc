#include "run/change_report.h"

#include <cstring>
#include <vector>

#include "convert/converter.h"
#include "run/unified_diff.h"
#include "textio/buffered_run.h"
#include "textio/text_input.h"

namespace tab2fixed {
namespace {

// A whole text lent in one span, with the cell before it and the slack
// after it that a TextInput on memory may read.
class WholeText final : public ByteSource {
 public:
  explicit WholeText(std::string_view bytes) : room_(1 + bytes.size() + BUFFER_SLACK), size_(bytes.size()) {
    if (!bytes.empty()) std::memcpy(room_.data() + 1, bytes.data(), bytes.size());
  }

  ByteSpan next_span() override {
    if (lent_) return {room_.data() + 1, 0};
    lent_ = true;
    return {room_.data() + 1, size_};
  }

 private:
  std::vector<char8_t> room_;
  std::size_t size_;
  bool lent_ = false;
};

// Appends what a TextOutput stores to a string.
class StringSink final : public ByteSink {
 public:
  explicit StringSink(std::string* text) : text_(text) {}
  void store(const char8_t* bytes, std::size_t count) override {
    text_->append(reinterpret_cast<const char*>(bytes), count);
  }

 private:
  std::string* text_;
};

}  // namespace

std::string converted_bytes(std::string_view bytes, const ConversionOptions& options, LineEnd line_end) {
  std::string converted;
  converted.reserve(bytes.size() + bytes.size() / 4);
  WholeText source(bytes);
  StringSink sink(&converted);
  TextInput in(source);
  TextOutput out(sink, TEXT_BUFFER_SIZE, line_end);
  convert_tab_form(in, out, options);
  out.close();
  return converted;
}

ChangeReport report_change(std::string_view path, std::string_view bytes, const ConversionOptions& options,
                           LineEnd line_end, bool with_diff) {
  ChangeReport report;
  const std::string converted = converted_bytes(bytes, options, line_end);
  report.differs = converted != bytes;
  if (report.differs && with_diff) report.diff = unified_diff(path, bytes, converted);
  return report;
}

}  // namespace tab2fixed
