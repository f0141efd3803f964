#include "convert/converter.h"

#include "convert/file_sink.h"

namespace tab2fixed {

// One loop for each line end: the choice is made once here, not at every
// line.
void convert_tab_form(TextInput& in, TextOutput& out, const ConversionOptions&) {
  if (out.line_end() == LineEnd::lf) {
    FileSink<LineEnd::lf> sink(out);
    convert_tab_form(in, sink);
    return;
  }
  FileSink<LineEnd::crlf> sink(out);
  convert_tab_form(in, sink);
}

}  // namespace tab2fixed
