#include "convert/converter.h"

#include "convert/file_sink.h"

namespace tab2fixed {
namespace {

// The loop for one line end, a function of its own so that each is built
// as the only loop of its function and the default keeps its registers.
template <LineEnd END>
[[gnu::noinline]] void convert_into(TextInput& in, TextOutput& out, const ConversionOptions& options) {
  FileSink<END> sink(out);
  convert_tab_form(in, sink, options);
}

}  // namespace

// The line end is chosen once here, not at every line.
void convert_tab_form(TextInput& in, TextOutput& out, const ConversionOptions& options) {
  if (out.line_end() == LineEnd::lf) {
    convert_into<LineEnd::lf>(in, out, options);
  } else {
    convert_into<LineEnd::crlf>(in, out, options);
  }
}

}  // namespace tab2fixed
