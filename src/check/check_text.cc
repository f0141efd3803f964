#include "check/check_text.h"

#include <string_view>

#include "convert/converter.h"

namespace tab2fixed {

std::int64_t check_text(TextInput& in, const CheckSettings& settings, std::function<void(const Finding&)> report) {
  HazardWatcher watcher(settings, std::move(report));
  // The first block tells text from what is none, before anything of it
  // is reported.
  in.unget(in.get());
  const std::string_view first(reinterpret_cast<const char*>(in.next()), static_cast<std::size_t>(in.end() - in.next()));
  if (watcher.begin(first)) {
    // The conversion that the build at this line length reads.
    convert_tab_form(in, watcher, ConversionOptions{settings.line_length});
    watcher.finish();
    if (in.ended_at_sub() && in.only_padding_follows() == 0) watcher.text_after_end();
  }
  return watcher.findings();
}

}  // namespace tab2fixed
