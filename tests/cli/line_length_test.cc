/*
 * Checks the line-length option at two levels, the value's text alone and then the option among a
 * program's words. Both tables start the output variable at `UNTOUCHED`, which shows that a
 * refused value, or a word that is another option, leaves the caller's variable as it was.
 */
#include "cli/line_length.h"

#include <gtest/gtest.h>

#include <vector>

namespace tab2fixed {
namespace {

constexpr std::int64_t UNTOUCHED = -1;
// The value `none` is stored for the word "none" and for "0" alike, so 0 is read although it is
// below `shortest`. The upper limit is not part of the range: 1000000 is read and 1000001 refused.
constexpr LineLengthRange RANGE{.shortest = 7, .none = 0};

TEST(LineLength, ReadsNumbersFromSevenAndNone) {
  const struct {
    const char* text;
    bool read;
    std::int64_t length;
  } cases[] = {
      {"72", true, 72},        {"132", true, 132},      {"7", true, 7},          {"1000000", true, 1000000},
      {"none", true, 0},       {"0", true, 0},          {"6", false, UNTOUCHED}, {"1000001", false, UNTOUCHED},
      {"", false, UNTOUCHED},  {"72x", false, UNTOUCHED}, {"+72", false, UNTOUCHED}, {"-72", false, UNTOUCHED},
      {"None", false, UNTOUCHED}, {" 72", false, UNTOUCHED}, {"99999999999999999999", false, UNTOUCHED},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::int64_t length = UNTOUCHED;
    EXPECT_EQ(c.read, parse_line_length(c.text, RANGE, &length));
    EXPECT_EQ(c.length, length);
  }
}

// The index ends on the last word used. A separate value moves it from 0 to 1 even when that value
// is bad, as with "wide"; a missing value leaves it on the option.
TEST(LineLength, TakesEverySpellingAndItsValueWord) {
  const struct {
    std::vector<const char*> argv;  // the option's word first
    LineLengthOption result;
    std::int64_t length;
    int index_after;  // where the index stands after the option
  } cases[] = {
      {{"--line-length=132"}, LineLengthOption::read, 132, 0},
      {{"--line-length", "132", "x.f"}, LineLengthOption::read, 132, 1},
      {{"--line-length", "none"}, LineLengthOption::read, 0, 1},
      {{"-ffixed-line-length-132"}, LineLengthOption::read, 132, 0},
      {{"-ffixed-line-length-none"}, LineLengthOption::read, 0, 0},
      {{"-ffixed-line-length-0"}, LineLengthOption::read, 0, 0},
      {{"-ffixed-line-length=80"}, LineLengthOption::read, 80, 0},
      {{"--line-length"}, LineLengthOption::missing_value, UNTOUCHED, 0},
      {{"--line-length=wide"}, LineLengthOption::bad_value, UNTOUCHED, 0},
      {{"--line-length", "wide"}, LineLengthOption::bad_value, UNTOUCHED, 1},
      {{"-ffixed-line-length-"}, LineLengthOption::bad_value, UNTOUCHED, 0},
      {{"--line-lengths=72"}, LineLengthOption::other, UNTOUCHED, 0},
      {{"-ffixed-form"}, LineLengthOption::other, UNTOUCHED, 0},
      {{"-ffree-line-length-132"}, LineLengthOption::other, UNTOUCHED, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argv[0]);
    // Set afresh for each case, so that a length read earlier cannot pass for one read now.
    std::int64_t length = UNTOUCHED;
    int index = 0;
    EXPECT_EQ(c.result, take_line_length(static_cast<int>(c.argv.size()), c.argv.data(), &index, RANGE, &length));
    EXPECT_EQ(c.length, length);
    EXPECT_EQ(c.index_after, index);
  }
}

}  // namespace
}  // namespace tab2fixed
