#include "convert/converter.h"

#include "convert/file_sink.h"

namespace tab2fixed {

void convert_tab_form(TextInput& in, TextOutput& out, const ConversionOptions&) {
  FileSink sink(out);
  convert_tab_form(in, sink);
}

}  // namespace tab2fixed
