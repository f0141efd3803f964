#include "check/check_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_files.h"

namespace tab2fixed {
namespace {

using testing::dos;
using testing::TempDir;
using testing::visible;
using testing::write_file;

// The findings for the lines `text` ("⇥" a TAB, "·" a SPACE), stored as a
// DOS file, each as "LINE:COLUMN class".
std::vector<std::string> findings(std::string_view text) {
  TempDir dir;
  write_file(dir.path("in"), dos(visible(text)));
  TextInput in = open_input(dir.path("in").c_str());
  std::vector<std::string> found;
  check_text(in, [&found](const Finding& f) {
    found.push_back(std::to_string(f.line) + ":" + std::to_string(f.column) + " " + std::string(hazard_name(f.hazard)));
  });
  return found;
}

struct Case {
  const char* name;
  std::string input;
  std::vector<std::string> expected;
};

void expect_findings(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, findings(c.input));
  }
}

const std::string FORTY_ONE(41, 'A');

TEST(HazardWatcher, PastColumn72) {
  const std::string long_statement = "⇥X·=·" + std::string(62, 'A') + "\n";  // the last A lands in column 72
  expect_findings({
      {"reaches_73", "⇥X·=·" + std::string(63, 'A') + "\n", {"1:68 past-column-72"}},
      {"ends_at_72", long_statement, {}},
      {"pushed_by_a_tab", "⇥" + std::string(50, 'A') + "⇥BCDEFGHIJKLMNOPQR\n", {"1:61 past-column-72"}},
      {"one_finding_per_line", "⇥X·=·" + std::string(70, 'A') + "\n", {"1:68 past-column-72"}},
      {"bang_comment_past_72", "⇥X·=·1⇥!" + std::string(80, 'c') + "\n", {}},
      {"trailing_blanks_past_72", "⇥X·=·" + std::string(62, 'A') + "⇥⇥\n", {}},
      {"blank_inside_a_constant", "⇥S·=·'" + std::string(61, 'A') + "··'\n", {"1:68 past-column-72"}},
      {"c_comment_line", "C" + std::string(80, 'c') + "\n", {}},
      {"star_comment_line", "*⇥" + std::string(80, 'c') + "\n", {}},
      {"debug_line", "D⇥" + std::string(80, 'c') + "\n", {}},
      {"blank_line", std::string(80, ' ') + "\n", {}},
  });
}

TEST(HazardWatcher, TabInText) {
  expect_findings({
      {"in_a_character_constant", "⇥S·=·'A⇥B'\n", {"1:8 tab-in-text"}},
      {"in_a_double_quoted_constant", "⇥S·=·\"A⇥B\"\n", {"1:8 tab-in-text"}},
      {"after_a_doubled_quote", "⇥S·=·'IT''S⇥OK'\n", {"1:12 tab-in-text"}},
      {"in_a_hollerith_constant", "10⇥FORMAT·(3HA⇥B)\n", {"1:15 tab-in-text"}},
      {"in_a_format_string", "10⇥FORMAT·('A⇥B')\n", {"1:14 tab-in-text"}},
      {"ending_a_space_indented_label_field", "······S·=·'A⇥B'\n", {"1:13 tab-in-text"}},
      {"between_format_items", "10⇥FORMAT·(I5,⇥F10.3)\n", {}},
      {"after_a_hollerith_ends", "10⇥FORMAT·(1HA⇥,I5)\n", {}},
      {"after_a_constant_ends", "⇥S·=·'AB'⇥//·'C'\n", {}},
      {"in_a_comment", "⇥X·=·1·!·'A⇥B'\n", {}},
      {"in_a_comment_line", "C⇥'A⇥B'\n", {}},
  });
}

TEST(HazardWatcher, BlankDroppedInText) {
  expect_findings({
      {"space_after_digit_mark", "⇥S·=·'AB\n⇥1·CD'\n", {"2:3 blank-dropped-in-text"}},
      {"tab_after_digit_mark", "⇥S·=·'AB\n⇥1⇥CD'\n", {"2:3 blank-dropped-in-text"}},
      {"constant_closed_before", "⇥S·=·'AB'·//\n⇥1·'CD'\n", {}},
      {"digit_mark_without_blank", "⇥S·=·'AB\n⇥1CD'\n", {}},
      {"after_a_comment_line", "⇥S·=·'AB\nC·note\n⇥1·CD'\n", {"3:3 blank-dropped-in-text"}},
  });
}

TEST(HazardWatcher, BangBlankInText) {
  const std::string at_49 = "⇥S·=·'" + FORTY_ONE + "·!'\n";  // the SPACE is in column 49
  const std::string tab_at_48 = "⇥S·=·'" + std::string(40, 'A') + "⇥!'\n";
  expect_findings({
      {"space_before_bang", "⇥S·=·'X·!Y'\n", {"1:8 bang-blank-in-text"}},
      {"space_at_49_is_copied", at_49, {}},
      {"tab_at_48_pulled_in", tab_at_48, {"1:47 bang-blank-in-text"}},
      {"space_before_bang_outside", "⇥X·=·1·!·note\n", {}},
      {"tab_before_bang_outside", "⇥X·=·1⇥!·note\n", {}},
  });
}

TEST(HazardWatcher, Marks) {
  expect_findings({
      {"letter_then_tab", "⇥X·=·1\n⇥A⇥B·=·1\n", {"2:2 letter-mark"}},
      {"bang_then_tab", "⇥!⇥X\n", {"1:2 letter-mark"}},
      {"digit_then_tab", "⇥1⇥X\n", {}},
      {"space_then_tab", "⇥·⇥X\n", {}},
      {"letter_then_space", "⇥A·B·=·1\n", {}},
      {"letter_on_a_star_line", "*⇥A⇥B\n", {}},
      {"long_label", "123456⇥A⇥B\n", {}},
      {"zero_then_space", "⇥0·W·=·1\n", {"1:2 zero-mark"}},
      {"zero_then_text", "⇥0W·=·1\n", {"1:2 zero-mark"}},
      {"zero_in_the_body", "⇥W·=·0\n", {}},
  });
}

// A TAB as the mark is written as a SPACE: the line is an initial line for
// every reader, and nothing is left to report.
TEST(HazardWatcher, TabAsTheMarkIsNoFinding) {
  expect_findings({
      {"label_tab_tab_tab", "10⇥⇥⇥X\n", {}},
      {"six_character_label", "·····&⇥⇥⇥X\n", {}},
      {"on_a_comment_line_too", "*⇥⇥⇥X\n", {}},
      {"nested_block", "⇥IF·(X)·THEN\n⇥⇥⇥K·=·K·+·1\n⇥END·IF\n", {}},
  });
}

// A preprocessor line is never Fortran and no line of a statement.
TEST(HazardWatcher, PreprocessorLines) {
  expect_findings({
      {"tab_in_quotes", "#define⇥S⇥'A⇥B'\n", {}},
      {"long", "#define·X·" + std::string(80, 'A') + "\n", {}},
      {"between_a_line_and_its_continuation", "⇥S·=·'AB\n#endif\n⇥1·CD'\n", {"3:3 blank-dropped-in-text"}},
      {"after_a_form_feed", "\f#if⇥'A⇥B'\n", {}},
  });
}

TEST(HazardWatcher, ColumnsCountInputBytesWithoutCrs) {
  // The CRs of the DOS file are not counted; a form feed is.
  EXPECT_EQ((std::vector<std::string>{"2:9 tab-in-text"}), findings("⇥X·=·1\n\f⇥S·=·'A⇥B'\n"));
  EXPECT_EQ((std::vector<std::string>{"1:8 tab-in-text"}), findings("⇥S·=·'A⇥B'"));
}

}  // namespace
}  // namespace tab2fixed
