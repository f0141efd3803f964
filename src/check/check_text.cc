#include "check/check_text.h"

#include "check/hazard_watcher.h"
#include "convert/converter.h"

namespace tab2fixed {

std::int64_t check_text(TextInput& in, const std::function<void(const Finding&)>& report) {
  std::int64_t count = 0;
  HazardWatcher watcher([&](const Finding& finding) {
    ++count;
    report(finding);
  });
  convert_tab_form(in, watcher);
  watcher.finish();
  return count;
}

}  // namespace tab2fixed
