#include "check/line_columns.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tab2fixed {
namespace {

// The place of each byte of `line`, as LineColumns counts it.
std::vector<InputColumn> places(std::string_view line) {
  LineColumns columns;
  std::vector<InputColumn> all;
  for (char c : line) {
    columns.take(static_cast<unsigned char>(c));
    all.push_back(columns.latest());
  }
  return all;
}

// A TAB that starts in each of the columns 1 to 9 runs to the next
// multiple of 8, plus 1; the character after it stands there.
TEST(LineColumns, TabRunsToTheNextStopFromEveryColumn) {
  const std::int64_t after_tab[] = {9, 9, 9, 9, 9, 9, 9, 9, 17};
  for (std::int64_t start = 1; start <= 9; ++start) {
    SCOPED_TRACE(start);
    EXPECT_EQ(after_tab[start - 1], display_column_after_tab(start));
    const std::string line = std::string(static_cast<std::size_t>(start - 1), 'X') + "\tY";
    const std::vector<InputColumn> all = places(line);
    EXPECT_EQ((InputColumn{start, start, start}), all[static_cast<std::size_t>(start - 1)]);
    EXPECT_EQ((InputColumn{start + 1, start + 1, after_tab[start - 1]}), all.back());
  }
}

TEST(LineColumns, CharactersOfUtf8AndStrayBytes) {
  const struct {
    const char* name;
    std::string line;
    InputColumn last;  // of the final "Y"
  } cases[] = {
      {"ascii", "AB\tY", {4, 4, 9}},
      {"two_byte_letter", "\xC3\xA9\tY", {4, 3, 9}},
      {"three_byte_sign", "\xE2\x82\xAC" "Y", {4, 2, 2}},
      {"four_byte_sign", "\xF0\x9F\x98\x80" "Y", {5, 2, 2}},
      // Bytes that are no UTF-8 take one column each, as compilers count them.
      {"latin1_letter", "caf\xE9\tY", {6, 6, 9}},
      {"stray_continuation", "\xB0" "Y", {2, 2, 2}},
      {"cut_sequence", "\xE2\x82" "Y", {3, 3, 3}},
      {"overlong_form", "\xE0\x80\x80" "Y", {4, 4, 4}},
      {"surrogate", "\xED\xA0\x80" "Y", {4, 4, 4}},
      {"form_feed_takes_a_column", "\f\tY", {3, 3, 9}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.last, places(c.line).back());
  }
}

// A byte inside a character stands where the character does.
TEST(LineColumns, ContinuationBytesStandWithTheirCharacter) {
  const std::vector<InputColumn> all = places("A\xC3\xA9");
  EXPECT_EQ((InputColumn{2, 2, 2}), all[1]);
  EXPECT_EQ((InputColumn{3, 2, 2}), all[2]);
}

}  // namespace
}  // namespace tab2fixed

namespace tab2fixed {
namespace {

// The one test of UTF-8 well-formedness, which both the column counts and
// the report's escapes use.
TEST(Utf8Length, TellsWellFormedSequencesFromOtherBytes) {
  const struct {
    const char* name;
    std::string_view text;
    std::size_t length;
  } cases[] = {
      {"ascii", "A", 1},
      {"two_bytes", "\xC3\xA9x", 2},
      {"three_bytes", "\xE2\x82\xAC", 3},
      {"four_bytes", "\xF0\x9F\x98\x80", 4},
      {"overlong_two", "\xC0\xAF", 0},
      {"overlong_three", "\xE0\x80\xAF", 0},
      {"surrogate", "\xED\xA0\x80", 0},
      {"past_u10ffff", "\xF4\x90\x80\x80", 0},
      {"cut_short", "\xE2\x82", 0},
      {"stray_continuation", "\x80", 0},
      {"empty", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.length, utf8_length(c.text));
  }
}

}  // namespace
}  // namespace tab2fixed
