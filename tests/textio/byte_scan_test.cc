#include "textio/byte_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/guarded_bytes.h"

namespace tab2fixed {
namespace {

// A 70-byte span holds its one sought byte at each offset in turn, with
// every start and end around it, so that the byte falls in every lane of a
// step and past the span's end. What lies past the end, read by the vector
// path, is full of sought bytes that must never be found. Both paths must
// find the same position.
TEST(ByteScan, VectorAndScalarFindTheSameByteAtEveryOffset) {
  for (char8_t sought : {u8'\t', u8'\n', u8'\v', u8'\f', u8'\r', u8'!', u8'\x08', u8'\x0E', u8' ', u8'\x89'}) {
    for (std::size_t at = 0; at <= 70; ++at) {
      std::u8string buffer(70 + SCAN_READS_PAST_END, u8'x');
      if (at < 70) buffer[at] = sought;
      const char8_t* base = buffer.data();
      for (std::size_t begin = 0; begin < 20; ++begin) {
        for (std::size_t end = begin; end <= 70; end += 3) {
          std::u8string span = buffer;
          for (std::size_t past = end; past < span.size(); ++past) span[past] = past % 2 ? u8'\t' : u8'!';
          base = span.data();
          SCOPED_TRACE(::testing::Message() << "byte " << int{sought} << " at " << at << ", span " << begin << "-" << end);
          EXPECT_EQ(scalar::find_first_in(base + begin, base + end, u8'\t', u8'\r', u8'!'),
                    find_first_in(base + begin, base + end, u8'\t', u8'\r', u8'!'));
          EXPECT_EQ(scalar::find_first_in(base + begin, base + end, u8'\t', u8'\r'),
                    find_first_in(base + begin, base + end, u8'\t', u8'\r'));
        }
      }
    }
  }
}

// The scan reads no further than SCAN_READS_PAST_END bytes past its span:
// each span ends exactly that far before a page with no access, so one
// byte more faults. Every length from 64 down to the empty span is tried,
// with the sought byte at every offset in it or nowhere; the bytes past the
// span are all sought ones, which must never be found.
TEST(ByteScan, ReadsNoFurtherPastTheEndThanItPromises) {
  if (!testing::guard_pages_available()) GTEST_SKIP() << "needs mmap, to put a page with no access after the span";
  constexpr std::size_t LONGEST = 64;
  const testing::GuardedBytes memory(LONGEST + SCAN_READS_PAST_END);
  ASSERT_NE(nullptr, memory.begin());
  char8_t* const end = memory.end() - SCAN_READS_PAST_END;
  std::fill(end, memory.end(), u8'\n');
  for (std::size_t length = 0; length <= LONGEST; ++length) {
    char8_t* const begin = end - length;
    for (std::size_t at = 0; at <= length; ++at) {
      SCOPED_TRACE(::testing::Message() << "span of " << length << " bytes, sought byte at " << at);
      std::fill(begin, end, u8'x');
      if (at < length) begin[at] = u8'!';
      EXPECT_EQ(begin + at, find_first_in(begin, end, u8'\t', u8'\r', u8'!'));
      EXPECT_EQ(end, find_first_in(begin, end, u8'\t', u8'\r'));
      if (at < length) begin[at] = u8'\t';
      EXPECT_EQ(begin + at, find_first_in(begin, end, u8'\t', u8'\r'));
      EXPECT_EQ(begin + at, scalar::find_first_in(begin, end, u8'\t', u8'\r'));
    }
  }
}

// The range takes exactly its bytes, however far from 0 and 0x80 it lies.
TEST(ByteScan, RangeTakesItsBytesAndNoOthers) {
  struct Case {
    char8_t low, high;
  };
  for (const Case range : {Case{u8'\t', u8'\r'}, Case{u8'\n', u8'\r'}, Case{0, 0}, Case{u8'0', u8'9'}, Case{0xF0, 0xFF}}) {
    for (int byte = 0; byte < 256; ++byte) {
      std::u8string buffer(1 + SCAN_READS_PAST_END, u8'\t');
      buffer[0] = static_cast<char8_t>(byte);
      const char8_t* base = buffer.data();
      const bool inside = byte >= range.low && byte <= range.high;
      EXPECT_EQ(inside ? base : base + 1, find_first_in(base, base + 1, range.low, range.high)) << byte;
      EXPECT_EQ(inside ? base : base + 1, scalar::find_first_in(base, base + 1, range.low, range.high)) << byte;
    }
  }
}

}  // namespace
}  // namespace tab2fixed
