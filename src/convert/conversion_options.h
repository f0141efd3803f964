// What a conversion may be told beyond its two streams.
#pragma once

#include <cstdint>

#include "convert/fixed_layout.h"

namespace tab2fixed {

struct ConversionOptions {
  // The line length of the build that reads the output (layout::NO_LINE_LENGTH
  // for none): a statement line whose text tab form keeps within it is
  // written so that it stays within it.
  std::int64_t line_length = layout::DEFAULT_LINE_LENGTH;
};

}  // namespace tab2fixed
