#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "fuzz/conversion_properties.h"
#include "oracle/reference_converter.h"
#include "textio/text_input.h"
#include "support/test_files.h"

namespace tab2fixed::testing {
namespace {

// Buffers of a few bytes put every stop of the conversion on a buffer
// edge; 19 bytes let the vector scan run too.
constexpr std::size_t CAPACITIES[] = {3, 19, TEXT_BUFFER_SIZE};

// The line lengths of the builds: the default, the wide one, and none.
constexpr std::int64_t LINE_LENGTHS[] = {72, 132, 0};

TEST(ConversionProperties, HoldOnSeededRandomInputs) {
  for (std::int64_t line_length : LINE_LENGTHS) {
    for (std::size_t capacity : CAPACITIES) {
      std::mt19937 random(20261220);
      for (int i = 0; i < 4000; ++i) {
        std::string input = random_input(random);
        std::string violation = property_violation(input, capacity, line_length);
        ASSERT_EQ("", violation) << "input " << i << " with buffers of " << capacity << " at line length "
                                 << line_length << ": " << ::testing::PrintToString(input);
      }
    }
  }
}

TEST(ConversionProperties, HoldOnLinesNearTheLineLength) {
  for (std::int64_t line_length : LINE_LENGTHS) {
    for (std::size_t capacity : CAPACITIES) {
      std::mt19937 random(19780315);
      for (int i = 0; i < 1500; ++i) {
        std::string input = random_deep_lines(random, line_length);
        std::string violation = property_violation(input, capacity, line_length);
        ASSERT_EQ("", violation) << "input " << i << " with buffers of " << capacity << " at line length "
                                 << line_length << ": " << ::testing::PrintToString(input);
      }
    }
  }
}

// The fuzzer's seed corpus, and every input the fuzzer once found fault
// with, kept under tests/fuzz/regressions with a name that says what it was.
TEST(ConversionProperties, HoldOnTheCorpusAndTheRegressions) {
  const std::vector<std::string> paths = fuzz_inputs(TAB2FIXED_FUZZ_DIR);
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    const std::string input = read_file(path);
    for (std::int64_t line_length : LINE_LENGTHS) {
      for (std::size_t capacity : CAPACITIES) {
        EXPECT_EQ("", property_violation(input, capacity, line_length)) << capacity << " bytes, at " << line_length;
      }
    }
  }
  EXPECT_GT(paths.size(), 0u) << "the seed corpus is missing";
}

// Each byte that stops a run or is translated, alone or in the pairs that
// the rules look at, placed at every offset around the first buffer edge
// of a file of ordinary statement lines; one test per buffer size, so
// that they can run side by side.
class EveryStopAtTheBufferEdge : public ::testing::TestWithParam<std::size_t> {};

TEST_P(EveryStopAtTheBufferEdge, PropertiesHold) {
  const std::string_view specials[] = {"\t",   "\n",   "!",    " ",  "\r",     "\x1A",  "\f",      " !",
                                       "\t!",  "\r\n", "\t\t", "1 ", "\t1\t", "\n#\t", "\n\t\t\t"};
  const std::size_t edge = GetParam();
  // The third line is fitted at 72 columns: its decision reads on
  // across the edge.
  std::string lines;
  while (lines.size() < edge + 48) {
    lines += "10\tX = Y + 1 ! note\r\n\tA(I)\t= B\r\n\t1\t\t\t\tCALL SOLVE(ALPHA, BETA, GAMMA, DELTA, ZETA)\r\n";
  }
  for (std::size_t at = edge > 24 ? edge - 24 : 0; at < edge + 24; ++at) {
    for (std::string_view special : specials) {
      std::string input = lines;
      input.replace(at, special.size(), special);
      ASSERT_EQ(reference_convert(input), convert_in_memory(input, edge))
          << special.size() << "-byte stop at offset " << at << " of a " << edge << "-byte buffer";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(ConversionProperties, EveryStopAtTheBufferEdge,
                         ::testing::Values(std::size_t{19}, std::size_t{64}, TEXT_BUFFER_SIZE));

}  // namespace
}  // namespace tab2fixed::testing
