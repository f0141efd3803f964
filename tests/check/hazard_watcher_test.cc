#include "check/check_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/test_files.h"
#include "textio/buffered_run.h"

namespace tab2fixed {
namespace {

using testing::dos;
using testing::TempDir;
using testing::visible;
using testing::write_file;

// The findings of a build with `line_length` for the lines `text` ("⇥" a
// TAB, "·" a SPACE), stored as a DOS file.
std::vector<Finding> found(std::string_view text, std::int64_t line_length = 72,
                           ColumnUnit unit = ColumnUnit::display) {
  TempDir dir;
  write_file(dir.path("in"), dos(visible(text)));
  TextInput in = open_input(dir.path("in").c_str());
  std::vector<Finding> all;
  const std::int64_t count = check_text(in, CheckSettings{line_length, unit}, [&all](const Finding& f) { all.push_back(f); });
  EXPECT_EQ(count, static_cast<std::int64_t>(all.size()));
  return all;
}

// The same, each finding as "LINE:COLUMN class".
std::vector<std::string> findings(std::string_view text, std::int64_t line_length = 72) {
  std::vector<std::string> shown;
  for (const Finding& f : found(text, line_length)) {
    shown.push_back(std::to_string(f.line) + ":" + std::to_string(f.column) + " " +
                    std::string(hazard_class(f.hazard).name));
  }
  return shown;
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

// Statement text that tab form kept within the line (its label TAB leads
// to column 7, any other TAB takes one column) and the conversion pushes
// past it. A line past the line length either way is fitted, so its text
// keeps tab form's columns and nothing moves across the line's end.
TEST(HazardWatcher, PastLineLength) {
  const std::string a50(50, 'A');
  expect_findings({
      {"fitted_past_the_line_in_tab_form", "⇥" + a50 + "⇥BCDEFGHIJKLMNOPQR\n", {}},
      {"fitted_far_past_the_line", "⇥" + a50 + "⇥" + std::string(40, 'B') + "\n", {}},
      // The label's TAB leads to column 7 in both, so a long line is no
      // finding: it was past the line before conversion too.
      {"no_body_tab_reaches_73", "⇥X·=·" + std::string(63, 'A') + "\n", {}},
      {"ends_at_72", "⇥X·=·" + std::string(62, 'A') + "\n", {}},
      // A line without a TAB is not changed, card numbers in 73-80 and all.
      {"no_tab_past_72", "······X·=·1" + std::string(61, ' ') + "SEQ00010\n", {}},
      {"no_tab_long_statement", "······X·=·" + std::string(70, 'A') + "\n", {}},
      {"bang_comment_past_72", "⇥X·=·1⇥!" + std::string(80, 'c') + "\n", {}},
      {"trailing_blanks_past_72", "⇥X·=·" + std::string(55, 'A') + "⇥⇥\n", {}},
      // The quote stands in column 73 in tab form: the line is fitted, and
      // only the TAB inside the constant, one SPACE now, is told.
      {"blank_inside_a_constant", "⇥S·=·'" + a50 + "⇥" + std::string(10, ' ') + "'\n", {"1:57 tab-in-text"}},
      {"c_comment_line", "C⇥" + std::string(80, 'c') + "\n", {}},
      {"star_comment_line", "*⇥⇥" + std::string(80, 'c') + "\n", {}},
      {"debug_line", "D⇥⇥" + std::string(80, 'c') + "\n", {}},
      {"preprocessor_line", "#define⇥X⇥" + std::string(80, 'c') + "\n", {}},
  });
}

// A blank dropped after a continuation mark would move the text after it
// one column left: what tab form put in column 73, which compilers
// ignore, would land in column 72, which they read. On a line past the
// line length in tab form the blank is kept, so nothing moves after a
// digit mark; a TAB taken as the mark stands in column 7 in tab form and
// in 6 written, so its text still moves one column, and that is told.
TEST(HazardWatcher, PulledWithinTheLineLength) {
  const std::string data = "⇥9·····0.0261,·0.0262,·0.0263,·0.0264,·0.0265,·0.0266,·0.0267,·0.0464/\n";
  expect_findings({
      {"digit_space_mark", "⇥DATA·X·/0.0001,\n" + data, {}},
      {"digit_mark_without_blank", "⇥DATA·X·/0.0001,\n⇥9" + data.substr(5), {}},
      {"ends_at_73_in_tab_form_with_a_blank", "⇥DATA·X·/0.0001,\n⇥9·" + std::string(65, 'A') + "·\n", {}},
      {"tab_as_the_mark", "⇥⇥⇥" + std::string(65, 'A') + "\n", {"1:68 past-line-length"}},
  });
  const std::vector<Finding> pulled = found("⇥⇥⇥" + std::string(65, 'A') + "\n");
  ASSERT_EQ(1u, pulled.size());
  EXPECT_EQ("statement text that tab form puts in column 73, past the line length of 72, lands in output column 72, "
            "within it, where fixed-form compilers read it",
            pulled[0].message);
  EXPECT_EQ(std::vector<std::string>{}, findings("⇥⇥⇥" + std::string(65, 'A') + "\n", 132));
}

// The check converts at the build's line length. A line past it in tab
// form and fitted keeps tab form's columns at every length: nothing to
// report. Text that a TAB taken as the mark moves from column 73 to 72 is
// reported at the default 72 columns, and not by a build of 132 or with
// no limit, where nothing crosses the line's end.
TEST(HazardWatcher, LineLengthOfTheBuild) {
  for (int past : {1, 2, 3, 4}) {
    // X·=·1 from column 7, a TAB to column 17, then letters up to 72 + past.
    const std::string fitted = "⇥X·=·1⇥" + std::string(static_cast<std::size_t>(56 + past), 'A');
    const std::string line = fitted + "⇥⇥⇥⇥⇥⇥⇥⇥B\n";
    SCOPED_TRACE(past);
    EXPECT_EQ(std::vector<std::string>{}, findings(line, 72));
    EXPECT_EQ(std::vector<std::string>{}, findings(line, 132));
    EXPECT_EQ(std::vector<std::string>{}, findings(line, 0));
    EXPECT_EQ(std::vector<std::string>{}, findings(fitted + "\n", 72));
  }
  const std::string tab_mark = "⇥⇥⇥" + std::string(65, 'A') + "\n";
  EXPECT_EQ(std::vector<std::string>{"1:68 past-line-length"}, findings(tab_mark, 72));
  EXPECT_EQ(std::vector<std::string>{}, findings(tab_mark, 132));
  EXPECT_EQ(std::vector<std::string>{}, findings(tab_mark, 0));
  const std::string wide = "⇥X·=·1⇥" + std::string(120, 'A');
  EXPECT_EQ(std::vector<std::string>{}, findings(wide + "⇥B\n", 132));
  EXPECT_EQ(std::vector<std::string>{}, findings(wide + "\n", 132));
}

// A "!" inside a constant ends the statement text for the converter, so
// the text after it is left where the TABs put it: on a line fitted up to
// that "!" and on one with no TAB before it.
TEST(HazardWatcher, PastLineLengthAfterABangInAConstant) {
  const std::string fitted = "⇥S·=·1⇥⇥⇥⇥⇥⇥⇥+·LENGTH·+·LEN('!')⇥⇥⇥⇥⇥⇥+·WIDTH\n";
  const std::vector<Finding> after_fitting = found(fitted);
  ASSERT_EQ(1u, after_fitting.size());
  EXPECT_EQ(39, after_fitting[0].column);
  EXPECT_EQ(
      "statement text reaches output column 81, past the line length of 72; in tab form it stands in column 44: "
      "the conversion fits a statement only up to its first '!', and one inside a constant came before; write it "
      "as CHAR(33), joined with //, so that the whole statement is fitted",
      after_fitting[0].message);
  // The message names a "!" only where the line holds one inside a
  // constant: a "!" in the label field stops the fitting too.
  const std::vector<Finding> label_bang = found("1!⇥CALL·SHOW(⇥⇥⇥⇥⇥⇥LENGTH,·WIDTH,·HEIGHT,·DEPTH)\n");
  ASSERT_EQ(1u, label_bang.size());
  EXPECT_EQ("statement text reaches output column 73, past the line length of 72; in tab form it stands in column 31",
            label_bang[0].message);
  EXPECT_EQ(std::vector<std::string>{"1:30 past-line-length"},
            findings("⇥CALL·SHOW('!',⇥⇥⇥⇥⇥⇥LENGTH,·WIDTH,·HEIGHT,·DEPTH)\n"));
  EXPECT_EQ(std::vector<std::string>{}, findings("⇥CALL·SHOW(CHAR(33),⇥⇥⇥⇥⇥⇥LENGTH,·WIDTH,·HEIGHT,·DEPTH)\n"));
}

// A line that ends inside a character constant is padded with blanks to
// the line length, and the constant takes them in: when the conversion
// moves the line's end, it gets another number of blanks.
TEST(HazardWatcher, PaddedConstant) {
  expect_findings({
      {"end_moved_by_a_tab", "⇥⇥PRINT·*,·'Z(I)=\n⇥1·X'\n", {"1:17 padded-constant", "2:3 blank-dropped-in-text"}},
      {"end_not_moved", "⇥PRINT·*,·'Z(I)=\n⇥1X'\n", {}},
      {"constant_closed", "⇥⇥PRINT·*,·'Z(I)='\n⇥1//'X'\n", {}},
      {"in_a_comment", "⇥⇥X·=·1·!·'open\n", {}},
      {"past_the_line_in_both", "⇥S·=·'" + std::string(70, 'A') + "\n⇥1X'\n", {}},
      // The blank after the mark is a column of its own in tab form, so the
      // line ends one column further right there than after conversion.
      {"end_moved_by_the_blank_after_a_mark", "⇥S·=·'AB\n⇥1·CD\n⇥2EF'\n",
       {"2:3 blank-dropped-in-text", "2:5 padded-constant"}},
  });
  EXPECT_EQ(std::vector<std::string>{}, findings("⇥⇥PRINT·*,·'Z(I)=\n⇥1X'\n", 0));
  const std::vector<Finding> padded = found("⇥⇥PRINT·*,·'Z(I)=\n⇥1X'\n");
  ASSERT_EQ(1u, padded.size());
  EXPECT_EQ(
      "the line ends inside a character constant, in output column 31 (column 22 in tab form): if the next line "
      "continues it, a fixed-form reader pads it with 41 blanks up to column 72, not 50",
      padded[0].message);
}

TEST(HazardWatcher, TabInText) {
  expect_findings({
      {"in_a_character_constant", "⇥S·=·'A⇥B'\n", {"1:8 tab-in-text"}},
      {"in_a_double_quoted_constant", "⇥S·=·\"A⇥B\"\n", {"1:8 tab-in-text"}},
      {"after_a_doubled_quote", "⇥S·=·'IT''S⇥OK'\n", {"1:12 tab-in-text"}},
      {"in_a_hollerith_constant", "10⇥FORMAT·(3HA⇥B)\n", {"1:15 tab-in-text"}},
      {"in_a_format_string", "10⇥FORMAT·('A⇥B')\n", {"1:14 tab-in-text"}},
      {"ending_a_space_indented_label_field", "······S·=·'A⇥B'\n", {"1:13 tab-in-text"}},
      {"ending_a_label_field_before_a_mark", "······S·=·'A⇥1·B'\n", {"1:13 tab-in-text", "1:15 blank-dropped-in-text"}},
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
  // The TAB is in column 48, the first of the body, so it would expand to
  // 9 SPACEs; the "!" after it pulls it in to one.
  const std::string tab_at_48 = "⇥S·=·'" + std::string(36, 'A') + "⇥!'\n";
  expect_findings({
      {"space_before_bang", "⇥S·=·'X·!Y'\n", {"1:8 bang-blank-in-text"}},
      {"space_at_49_is_copied", at_49, {}},
      {"tab_at_48_pulled_in", tab_at_48, {"1:43 bang-blank-in-text"}},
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

// What the converter did, said as it did it: the TAB and the SPACE after
// the 1 are both gone.
TEST(HazardWatcher, MessagesSayWhatTheConverterDid) {
  const std::vector<Finding> all = found("······S·=·'A⇥1·B'\n");
  ASSERT_EQ(2u, all.size());
  EXPECT_EQ("a TAB inside a character constant ends the label field and is dropped", all[0].message);
  EXPECT_EQ("the SPACE after the continuation mark is dropped from a character constant", all[1].message);
  const std::vector<Finding> expanded = found("⇥S·=·'A⇥B'\n");
  ASSERT_EQ(1u, expanded.size());
  EXPECT_EQ("a TAB inside a character constant becomes 4 SPACEs in output columns 13-16", expanded[0].message);
  EXPECT_EQ(13, expanded[0].first_output_column);
  EXPECT_EQ(16, expanded[0].last_output_column);
}

// TABs that follow each other in one constant are one finding, at the
// first of them; anything between them parts the run.
TEST(HazardWatcher, TabsInARowAreOneFinding) {
  expect_findings({
      {"four_in_a_constant", "⇥⇥S·=·'SHOW⇥⇥⇥⇥'\n", {"1:12 tab-in-text"}},
      {"apart_in_one_constant", "⇥S·=·'A⇥B⇥⇥C'\n", {"1:8 tab-in-text", "1:10 tab-in-text"}},
      {"in_a_hollerith_constant", "10⇥FORMAT·(4HA⇥⇥B)\n", {"1:15 tab-in-text"}},
      {"dropped_then_expanded", "······S·=·'A⇥⇥B'\n", {"1:13 tab-in-text", "1:14 tab-in-text"}},
      {"constant_ends_between", "⇥S·=·'A⇥'⇥'⇥B'\n", {"1:8 tab-in-text", "1:12 tab-in-text"}},
      {"dropped_after_a_mark_then_expanded",
       "⇥S·=·'A⇥\n⇥1⇥⇥B'\n",
       {"1:8 tab-in-text", "1:8 padded-constant", "2:3 blank-dropped-in-text", "2:4 tab-in-text"}},
  });
  const std::vector<Finding> run = found("⇥⇥S·=·'SHOW⇥⇥⇥⇥'\n");
  ASSERT_EQ(1u, run.size());
  // The TABs' columns as the report counts them: where each TAB starts on
  // the screen, or in bytes.
  EXPECT_EQ("the 4 TABs in columns 26-49 inside a character constant become 31 SPACEs in output columns 26-56",
            run[0].message);
  EXPECT_EQ(26, run[0].first_output_column);
  EXPECT_EQ(56, run[0].last_output_column);
  EXPECT_EQ("the 4 TABs in columns 12-15 inside a character constant become 31 SPACEs in output columns 26-56",
            found("⇥⇥S·=·'SHOW⇥⇥⇥⇥'\n", 72, ColumnUnit::byte)[0].message);
}

// After a type keyword the digits after "*" are a length; elsewhere an
// nH after a token boundary is still a Hollerith constant.
// DEC's octal constants and direct-access record numbers open no
// character constant: what follows them is code, and a "!" after them
// begins a comment.
TEST(HazardWatcher, DecOctalConstantsAndRecordNumbers) {
  expect_findings({
      {"octal_then_comment", "⇥MODE·=·\"20···!·'note\n", {}},
      {"octal_at_the_line_end", "⇥⇥MODE·=·\"20\n⇥X·=·1\n", {}},
      {"octal_in_an_expression", "⇥IF·(M·.EQ.·\"20)·M·=·0·!·x\n", {}},
      {"record_number_then_comment", "⇥READ·(1'5)·X···!·'note\n", {}},
      {"record_number_by_name", "⇥⇥WRITE·(U'R)·A\n⇥X·=·1\n", {}},
      {"find", "⇥FIND·(1'N)·!·next\n", {}},
      // The constants after them are still read as constants.
      {"constant_after_a_record_number", "⇥WRITE·(1'5)·'A⇥B'\n", {"1:16 tab-in-text"}},
      {"quoted_letter_first", "⇥S·=·\"A1⇥2\"\n", {"1:9 tab-in-text"}},
      {"quoted_words", "⇥S·=·\"12·apples⇥x\"\n", {"1:16 tab-in-text"}},
  });
}

TEST(HazardWatcher, TypeLengthsAreNoHollerithCounts) {
  expect_findings({
      {"real_8", "⇥REAL*8·HNU(ND)⇥⇥!Flux\n", {}},
      {"integer_4", "⇥INTEGER*4⇥HOFF\n", {}},
      {"character_8", "⇥CHARACTER*8·HOST⇥!\n", {}},
      {"character_name_8", "⇥CHARACTER·NAME*8·H⇥X\n", {}},
      {"logical_1", "⇥LOGICAL*1·H⇥A\n", {}},
      {"complex_16", "⇥COMPLEX*16·H⇥C\n", {}},
      {"real_8_function", "⇥REAL*8·FUNCTION·H(X)⇥!\n", {}},
      {"implicit", "⇥IMPLICIT·REAL*8·(A-H,O-Z)⇥!·x\n", {}},
      {"array_length", "⇥CHARACTER·A(10)*8·H⇥X\n", {}},
      {"data_repeat_count", "⇥DATA·A/2*4HAB⇥C/\n", {"1:15 tab-in-text"}},
      {"repeat_count_in_a_declaration", "⇥INTEGER*4·A/2*4HAB⇥C/\n", {"1:20 tab-in-text"}},
      {"call_argument", "⇥CALL·F(4HAB⇥C)\n", {"1:13 tab-in-text"}},
      {"format_item", "10⇥FORMAT·(1X,4HAB⇥C)\n", {"1:19 tab-in-text"}},
  });
}

// Bytes that no tab-form text holds are reported once, and the file goes
// unchecked. NULs after the last line, with nothing after them, are
// padding and no such bytes: the file is checked up to them.
TEST(HazardWatcher, NotTabForm) {
  const std::string nuls(3, '\0');
  expect_findings({
      {"utf8_byte_order_mark", "\xEF\xBB\xBF⇥S·=·'A⇥B'\n", {"1:1 not-tab-form"}},
      {"utf16_byte_order_mark", std::string("\xFF\xFE⇥\0X\0", 8), {"1:1 not-tab-form"}},
      {"nul_bytes", std::string("⇥S·=·'A⇥B'\n⇥X\0Y\n", 22), {"2:3 not-tab-form"}},
      {"nul_right_after_a_tab_in_text", std::string("⇥S·=·'A⇥\0'\n", 17), {"1:9 not-tab-form"}},
      {"utf8_letters_are_text", "⇥S·=·'\xC3\xA9'\n", {}},
      {"nul_padding_is_checked_up_to", "⇥S·=·'A⇥B'\n" + nuls, {"1:8 tab-in-text"}},
      {"nuls_after_the_last_line_then_a_byte", "⇥S·=·'A⇥B'\n" + nuls + "X", {"2:1 not-tab-form"}},
  });
}

// A NUL in the first block leaves out what comes before it; one found later
// ends the check where it stands. Both are told alike, where the NUL stands.
TEST(HazardWatcher, NulInTheFirstBlockOrLater) {
  const std::string nul_line = std::string("⇥X·=·1\f\0\n", 12);
  const std::vector<Finding> early = found("⇥S·=·'A⇥B'\n" + nul_line + "⇥S·=·'A⇥B'\n");
  ASSERT_EQ(1u, early.size());
  const std::int64_t filler_lines = static_cast<std::int64_t>(TEXT_BUFFER_SIZE);
  std::string filler;
  for (std::int64_t i = 0; i < filler_lines; ++i) filler += "\tX = 1\n";
  const std::vector<Finding> late = found("⇥S·=·'A⇥B'\n" + filler + nul_line + "⇥S·=·'A⇥B'\n");
  ASSERT_EQ(2u, late.size());
  EXPECT_EQ(Hazard::tab_in_text, late[0].hazard);
  // The form feed takes a column on the screen, as any character does.
  EXPECT_EQ((Finding{2, 8, Hazard::not_tab_form, early[0].message, 0, 0, 8, 15}), early[0]);
  EXPECT_EQ((Finding{2 + filler_lines, 8, Hazard::not_tab_form, early[0].message, 0, 0, 8, 15}), late[1]);
}

// Every class's own example draws it, and its near miss draws nothing.
TEST(HazardWatcher, EveryClassRecordHoldsForItsExamples) {
  for (const HazardClass& record : hazard_classes()) {
    SCOPED_TRACE(std::string(record.name));
    std::vector<std::string> names;
    for (const Finding& f : found(record.example)) names.emplace_back(hazard_class(f.hazard).name);
    EXPECT_NE(names.end(), std::find(names.begin(), names.end(), record.name)) << ::testing::PrintToString(names);
    EXPECT_EQ(std::vector<Finding>{}, found(record.near_miss));
    EXPECT_EQ(&record, find_hazard_class(record.name));
  }
}

// Each finding's column in bytes and on the screen, where a TAB before it
// runs to the next multiple of 8: after the label's TAB, after a label,
// inside a constant, after a UTF-8 letter.
TEST(HazardWatcher, ColumnsInBytesAndOnTheScreen) {
  const struct {
    const char* name;
    std::string input;
    std::int64_t byte, display;
  } cases[] = {
      {"mark_after_the_labels_tab", "⇥A⇥B·=·1\n", 2, 9},
      {"mark_after_a_label", "10⇥A⇥B·=·1\n", 4, 9},
      {"zero_mark", "⇥0·W·=·1\n", 2, 9},
      {"tab_in_a_constant", "⇥S·=·'A⇥B'\n", 8, 15},
      {"tab_in_a_second_constant", "⇥S·=·'A⇥B'//'C⇥D'\n", 15, 23},
      {"tab_at_a_stop", "⇥S·=·'ABC⇥D'\n", 10, 17},
      // TABs in a row are one finding, where the first stands.
      {"first_of_tabs_in_a_row", "⇥S·=·'A⇥⇥B'\n", 8, 15},
      {"after_a_utf8_letter", "⇥S·=·'\xC3\xA9⇥B'\n", 9, 15},
      {"blank_after_a_mark", "⇥S·=·'AB\n⇥1·CD'\n", 3, 10},
      {"nul_after_a_tab", std::string("⇥X\0Y\n", 7), 3, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Finding> all = found(c.input);
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(c.byte, all.back().column);
    EXPECT_EQ(c.display, all.back().display_column);
  }
}

TEST(HazardWatcher, ColumnsCountInputBytesWithoutCrs) {
  // The CRs of the DOS file are not counted; a form feed is.
  EXPECT_EQ((std::vector<std::string>{"2:9 tab-in-text"}), findings("⇥X·=·1\n\f⇥S·=·'A⇥B'\n"));
  EXPECT_EQ((std::vector<std::string>{"1:8 tab-in-text"}), findings("⇥S·=·'A⇥B'"));
}

}  // namespace
}  // namespace tab2fixed
