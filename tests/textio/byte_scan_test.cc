#include "textio/byte_scan.h"

#include <gtest/gtest.h>

#include <string>
#include <initializer_list>

namespace tab2fixed {
namespace {

// A 70-byte span holds its one sought byte at each offset in turn, with
// every start and end around it, so that the byte falls in every lane of a
// chunk and in the scalar tail; both paths must find the same position.
TEST(ByteScan, VectorAndScalarFindTheSameByteAtEveryOffset) {
  for (char8_t sought : {u8'\t', u8'\n', u8'!', u8'\r'}) {
    for (std::size_t at = 0; at <= 70; ++at) {
      std::u8string span(70, u8'x');
      if (at < span.size()) span[at] = sought;
      const char8_t* base = span.data();
      for (std::size_t begin = 0; begin < 20; ++begin) {
        for (std::size_t end = begin; end <= span.size(); end += 7) {
          SCOPED_TRACE(testing::Message() << "byte " << int{sought} << " at " << at << ", span " << begin << "-" << end);
          EXPECT_EQ(scalar::find_first_of(base + begin, base + end, u8'\t', u8'\n', u8'!', u8'\r'),
                    find_first_of(base + begin, base + end, u8'\t', u8'\n', u8'!', u8'\r'));
          EXPECT_EQ(scalar::find_first_of(base + begin, base + end, u8'\t', u8'\n', u8'\r'),
                    find_first_of(base + begin, base + end, u8'\t', u8'\n', u8'\r'));
        }
      }
    }
  }
}

}  // namespace
}  // namespace tab2fixed
