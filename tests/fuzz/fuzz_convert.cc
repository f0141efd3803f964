// libFuzzer target: the streams and the converter on arbitrary bytes, with
// the properties every conversion must have, at the default buffer size
// and with buffers of 3 bytes, where every stop meets a buffer edge, at
// the default line length and with none.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/conversion_properties.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  for (std::size_t capacity : {tab2fixed::TEXT_BUFFER_SIZE, std::size_t{3}}) {
    for (std::int64_t line_length : {std::int64_t{72}, std::int64_t{0}}) {
      std::string violation = tab2fixed::testing::property_violation(input, capacity, line_length);
      if (!violation.empty()) {
        std::fprintf(stderr, "property violated with buffers of %zu bytes at line length %lld: %s\n", capacity,
                     static_cast<long long>(line_length), violation.c_str());
        std::abort();
      }
    }
  }
  return 0;
}
