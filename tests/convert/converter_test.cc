#include "convert/converter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "fuzz/conversion_properties.h"
#include "support/test_files.h"

namespace tab2fixed {
namespace {

using testing::dos;
using testing::read_file;
using testing::TempDir;
using testing::visible;
using testing::write_file;

// Converts the text `lines` (LF line ends), stored as a DOS file, for a
// build of `line_length`, and returns the output file's bytes.
std::string convert(std::string_view lines, std::int64_t line_length = 72) {
  TempDir dir;
  write_file(dir.path("in"), dos(lines));
  TextInput in = open_input(dir.path("in").c_str());
  TextOutput out = create_output(dir.path("out").c_str());
  convert_tab_form(in, out, ConversionOptions{line_length});
  EXPECT_EQ(0, in.close());
  EXPECT_EQ(0, out.close());
  return read_file(dir.path("out"));
}

struct Case {
  const char* name;
  const char* input;   // "⇥" is a TAB, "·" a SPACE, \f a form feed
  const char* output;  // likewise; every LF stands as CR LF in the files
};

void expect_conversions(const Case* begin, const Case* end) {
  for (const Case* c = begin; c != end; ++c) {
    SCOPED_TRACE(c->name);
    EXPECT_EQ(dos(visible(c->output)), convert(visible(c->input)));
  }
}

TEST(ConvertTabForm, StatementHeads) {
  const Case cases[] = {
      {"label", "10⇥X·=·1\n", "10····X·=·1\n"},
      {"no_label", "⇥X·=·1\n", "······X·=·1\n"},
      {"five_digit_label", "12345⇥GOTO·20\n", "12345·GOTO·20\n"},
      {"six_character_label", "123456⇥X\n", "123456·X\n"},
      {"star_is_a_label_character", "*⇥X\n", "*·····X\n"},
      {"digit_then_tab", "⇥1⇥Y·=·2\n", "·····1Y·=·2\n"},
      {"digit_then_space", "⇥1·Y·=·2\n", "·····1Y·=·2\n"},
      {"digit_then_text", "⇥1Y·=·2\n", "·····1Y·=·2\n"},
      {"zero_is_a_mark", "⇥0·Z\n", "·····0Z\n"},
      {"letter_then_tab", "⇥A⇥B·=·1\n", "·····AB·=·1\n"},
      {"letter_then_tab_then_comment", "⇥X⇥!a\n", "·····X!a\n"},
      {"letter_then_tab_at_line_end", "⇥X⇥Y\n", "·····XY\n"},
      {"space_then_tab", "⇥·⇥X⇥Y\n", "······X·················Y\n"},
      {"spaces_are_no_mark_either", "⇥·X\n", "·······X\n"},
      {"spaces_are_no_mark", "⇥··X\n", "········X\n"},
      // A high byte is no digit, so the SPACE after it stays.
      {"high_byte_is_no_digit", "⇥\xB9·X\n", "······\xB9·X\n"},
  };
  expect_conversions(std::begin(cases), std::end(cases));
}

// A TAB followed by a TAB after the label's TAB is the continuation mark,
// written as a SPACE: the second TAB is dropped and the first body TAB
// still takes the shift of 10, so every column stays where the mark rule
// puts it, and no TAB reaches the output.
TEST(ConvertTabForm, TabAsTheMarkIsWrittenAsASpace) {
  const Case cases[] = {
      {"with_a_label", "10⇥⇥⇥X\n", "10····X\n"},
      {"without_a_label", "⇥⇥⇥K·=·K·+·1\n", "······K·=·K·+·1\n"},
      {"five_digit_label", "12345⇥⇥⇥X\n", "12345·X\n"},
      {"six_character_label", "·····&⇥⇥⇥⇥N\n", "·····&··················N\n"},
      {"body_tab_takes_the_shift", "⇥⇥⇥X⇥Y\n", "······X·················Y\n"},
      {"four_tabs", "⇥⇥⇥⇥X\n", "························X\n"},
      {"at_the_end_of_the_input", "10⇥⇥⇥", "10····"},
      {"tab_then_letter_is_no_mark", "⇥⇥X\n", "················X\n"},
  };
  expect_conversions(std::begin(cases), std::end(cases));
}

// A line whose first character is "#" is a preprocessor line: it passes as
// it stands, TABs included, and ends at its LF like any line.
TEST(ConvertTabForm, PreprocessorLinesPassAsTheyStand) {
  const Case cases[] = {
      {"alone", "#define⇥N⇥3\n", "#define⇥N⇥3\n"},
      {"after_a_form_feed", "\f#ifdef⇥DEBUG\n", "\f#ifdef⇥DEBUG\n"},
      {"bang_rules_do_not_apply", "#if·X·!\n", "#if·X·!\n"},
      {"between_a_line_and_its_continuation", "⇥X·=·1·+\n#endif\n⇥1⇥2\n", "······X·=·1·+\n#endif\n·····12\n"},
      {"last_line_without_lf", "⇥X\n#endif⇥", "······X\n#endif⇥"},
      {"hash_after_a_label_is_text", "1#⇥X\n", "1#····X\n"},
      {"hash_in_a_body", "⇥#X⇥Y\n", "······#X········Y\n"},
      {"second_form_feed_makes_a_label", "\f\f#⇥X\n", "\f\f#····X\n"},
  };
  expect_conversions(std::begin(cases), std::end(cases));
}

TEST(ConvertTabForm, BodyTabs) {
  const Case cases[] = {
      {"first_tab_shifted_by_two", "⇥⇥X·=·1\n", "················X·=·1\n"},
      {"tab_inside_statement", "⇥IF·(A)⇥GOTO·10\n", "······IF·(A)····GOTO·10\n"},
      {"shift_ten_after_mark_and_tab", "⇥1⇥X⇥Y\n", "·····1X·················Y\n"},
      {"shift_three_after_mark_and_space", "⇥1·X⇥Y\n", "·····1X·········Y\n"},
      {"later_tabs_use_plain_stops", "⇥AB⇥C⇥D\n", "······AB········C·······D\n"},
      {"comment_line_tabs", "C⇥comment⇥x\n", "C·······comment·x\n"},
      {"bang_comment_line", "!·note⇥x\n", "!·note··x\n"},
  };
  expect_conversions(std::begin(cases), std::end(cases));
}

TEST(ConvertTabForm, InlineComments) {
  const std::string letters41(41, 'L');
  const std::string letters40(40, 'L');
  const std::string letters33(33, 'L');
  const std::string tab_at_48 = "⇥" + letters41 + "⇥!" + "\n";
  const std::string tab_at_47 = "⇥" + letters40 + "⇥!" + "\n";
  const std::string tab_at_40 = "⇥" + letters33 + "⇥!" + "\n";
  const std::string pending_shift = "⇥" + letters41 + "⇥!abcde⇥Y\n";
  const std::string out_48 = "······" + letters41 + "·!\n";
  const std::string out_47 = "······" + letters40 + std::string(10, ' ') + "!\n";
  const std::string out_40 = "······" + letters33 + std::string(9, ' ') + "!\n";
  // "!" in column 49, the letters to 54, and the TAB at 55 still takes the
  // shift of 2 that the pulled-in TAB left pending: Y lands in column 65.
  const std::string out_pending = "······" + letters41 + "·!abcde" + std::string(10, ' ') + "Y\n";
  const Case cases[] = {
      {"tab_before_bang", "⇥X·=·1⇥!·note\n", "······X·=·1·····!·note\n"},
      {"space_before_bang", "⇥X·=·1·!·note\n", "······X·=·1·····!·note\n"},
      {"only_the_space_right_before_bang", "⇥X··!\n", "······X·········!\n"},
      {"on_comment_lines_too", "C·X·!\n", "C·X·····!\n"},
      {"tab_at_48_pulled_in", tab_at_48.c_str(), out_48.c_str()},
      {"first_tab_at_47_shifted", tab_at_47.c_str(), out_47.c_str()},
      {"first_tab_at_40_shifted", tab_at_40.c_str(), out_40.c_str()},
      {"pulled_in_tab_leaves_shift", pending_shift.c_str(), out_pending.c_str()},
  };
  expect_conversions(std::begin(cases), std::end(cases));
}

// The column of the "!" after a SPACE at `column` on a comment line.
std::size_t bang_column_after_space_at(std::size_t column) {
  std::string line = "C";
  line.append(column - 2, 'x');
  line += " !\n";
  std::string out = convert(line);
  return out.find('!') + 1;
}

TEST(ConvertTabForm, SpaceBeforeBangLinesUpAtColumn49) {
  const std::size_t cases[][2] = {{40, 41}, {41, 49}, {47, 49}, {48, 49}, {49, 50}, {60, 61}};
  for (const auto& c : cases) EXPECT_EQ(c[1], bang_column_after_space_at(c[0])) << "SPACE at " << c[0];
}

TEST(ConvertTabForm, LineKindsAndFormFeeds) {
  const Case cases[] = {
      {"empty_input", "", ""},
      {"empty_line", "\n", "\n"},
      {"form_feed_then_comment", "\fC·page\n", "\fC·page\n"},
      {"form_feed_then_statement", "\f⇥X·=·1\n", "\f······X·=·1\n"},
      // A second form feed is a label character and takes a column.
      {"second_form_feed", "\f\f⇥X\n", "\f\f·····X\n"},
      {"form_feed_inside_a_line", "⇥A\fB\n", "······A\fB\n"},
      {"lowercase_comment", "c⇥x\n", "c·······x\n"},
  };
  expect_conversions(std::begin(cases), std::end(cases));
}

// Every LF ends a line: a line without a TAB passes through as it stands,
// and an LF right after the label's TAB is no continuation mark.
TEST(ConvertTabForm, EveryLineFeedEndsALine) {
  const Case cases[] = {
      {"line_without_tab_then_label", "······X·=·1\n20⇥Y·=·2\n", "······X·=·1\n20····Y·=·2\n"},
      {"line_without_tab_then_comment", "······X·=·1\nC⇥comment\n", "······X·=·1\nC·······comment\n"},
      {"line_without_tab_then_form_feed", "······X\n\f⇥Y\n", "······X\n\f······Y\n"},
      {"line_without_tab_keeps_bang", "······X·!\n", "······X·!\n"},
      {"label_tab_then_statement", "10⇥\n⇥X·=·1\n", "10····\n······X·=·1\n"},
      {"label_tab_then_continuation", "10⇥\n⇥X⇥Y\n", "10····\n·····XY\n"},
      {"label_tab_alone", "10⇥\n", "10····\n"},
      {"last_line_in_fixed_columns", "⇥X·=·1\n······END\n", "······X·=·1\n······END\n"},
  };
  expect_conversions(std::begin(cases), std::end(cases));
}

TEST(ConvertTabForm, InputEndingMidLine) {
  const Case cases[] = {
      {"last_line_without_lf", "⇥X", "······X"},
      {"label_without_tab", "······END", "······END"},
      {"after_label_tab", "10⇥", "10····"},
      {"after_mark", "10⇥5", "10···5"},
      {"after_mark_and_space", "10⇥5·", "10···5"},
      {"after_letter_mark_and_tab", "⇥A⇥", "·····A"},
      {"form_feed_last", "⇥X\n\f", "······X\n\f"},
  };
  expect_conversions(std::begin(cases), std::end(cases));
}

std::string letters(std::size_t count) { return std::string(count, 'A'); }

// The fit rule at the line length of the build. A statement whose text
// (up to its first "!") ends past the line length with TABs expanded, or
// in tab form (the label's TAB leads to column 7, or 6 before a digit; any
// other TAB takes one column), has each TAB of that text after the head
// written as a SPACE; past it in tab form, the blank after its mark is
// written too. In "⇥X·=·1⇥" the TAB at column 12 runs to 17 when expanded;
// tab form puts the text after it in column 13.
TEST(ConvertTabForm, FitsStatementsToTheLineLength) {
  struct FitCase {
    const char* name;
    std::string input;  // "⇥" a TAB, "·" a SPACE, \f a form feed
    std::string output;
    std::int64_t line_length;
  };
  const std::string head = "⇥X·=·1⇥";
  const std::string plain = "······X·=·1·····";  // then the text from column 17
  const std::string fitted = "······X·=·1·";    // then the text from column 13
  const FitCase cases[] = {
      {"written_end_at_72_is_kept", head + letters(56), plain + letters(56), 72},
      {"written_end_at_73_is_fitted", head + letters(57), fitted + letters(57), 72},
      {"tab_form_end_at_72_is_fitted", head + letters(60), fitted + letters(60), 72},
      {"tab_form_end_at_73_is_fitted", head + letters(61), fitted + letters(61), 72},
      {"label", "10" + head + letters(57), "10····X·=·1·" + letters(57), 72},
      {"five_digit_label", "12345" + head + letters(57), "12345·X·=·1·" + letters(57), 72},
      // A label of six characters puts its TAB in column 7, where it
      // takes a column in tab form.
      {"six_character_label", "·····&" + head + letters(57), "·····&·X·=·1·" + letters(57), 72},
      {"six_character_label_kept", "·····&" + head + letters(56), "·····&·X·=·1····" + letters(56), 72},
      {"tab_then_digit", "⇥1⇥⇥⇥⇥CALL·SOLVE(ALPHA,·BETA,·GAMMA,·DELTA,·EPSLON,·ZETA,·ETA)",
       "·····1···CALL·SOLVE(ALPHA,·BETA,·GAMMA,·DELTA,·EPSLON,·ZETA,·ETA)", 72},
      // Digit and SPACE: the TAB at 12 runs to 17, tab form has the text
      // in column 14; fitted, it stands in 13.
      {"digit_then_space", "⇥1·X·=·1⇥" + letters(57), "·····1X·=·1·" + letters(57), 72},
      {"digit_then_space_kept", "⇥1·X·=·1⇥" + letters(56), "·····1X·=·1·····" + letters(56), 72},
      // Past the line length in tab form, the SPACE after the mark stays in
      // column 7, so the text keeps tab form's columns: the last letter in
      // 73, where compilers read it no more than they did.
      {"digit_then_space_past_72_keeps_the_blank", "⇥9·" + letters(66), "·····9·" + letters(66), 72},
      {"digit_then_space_ending_at_72", "⇥9·" + letters(65), "·····9" + letters(65), 72},
      {"digit_then_space_past_72_fitted", "⇥1·X·=·1⇥" + letters(60), "·····1·X·=·1·" + letters(60), 72},
      {"digit_then_tab_past_72_keeps_the_blank", "⇥1⇥X·=·1⇥" + letters(60), "·····1·X·=·1·" + letters(60), 72},
      // Letter and TAB: the first body TAB takes the shift of 10 and runs
      // from 12 to 25.
      {"letter_then_tab", "⇥A⇥B·=·1⇥" + letters(49), "·····AB·=·1·" + letters(49), 72},
      {"letter_then_tab_kept", "⇥A⇥B·=·1⇥" + letters(48), "·····AB·=·1·············" + letters(48), 72},
      {"tab_as_the_mark", "⇥⇥⇥X·=·1⇥" + letters(49), "······X·=·1·" + letters(49), 72},
      {"tabs_between_words", "⇥IF·(X·.GT.·0)⇥⇥⇥⇥Y·=·SQRT(X)·+·ALPHA*BETA·-·GAMMA",
       "······IF·(X·.GT.·0)····Y·=·SQRT(X)·+·ALPHA*BETA·-·GAMMA", 72},
      // The TAB before the comment is a SPACE of the statement text, at
      // column 70: copied, as the "!" rules have it.
      {"comment_after_the_text", head + letters(57) + "⇥!·note", fitted + letters(57) + "·!·note", 72},
      // A SPACE left of column 48 before "!" lines the comment up.
      {"comment_lined_up", "⇥X·⇥⇥⇥⇥⇥⇥⇥⇥Y⇥!c", "······X·········Y·······!c", 72},
      {"only_a_comment_past_72", head + "!" + std::string(80, 'c'), "······X·=·1·····!" + std::string(80, 'c'), 72},
      // The statement text ends at the "!" inside the constant, before
      // the TAB: nothing to fit.
      {"bang_inside_a_constant", "⇥S·=·'!'⇥" + letters(57), "······S·=·'!'···" + letters(57), 72},
      {"bang_in_the_label", "1!" + head + letters(57), "1!····X·=·1·····" + letters(57), 72},
      {"form_feed", "\f" + head + letters(57), "\f" + fitted + letters(57), 72},
      {"preprocessor_line", "#define⇥X⇥" + letters(80), "#define⇥X⇥" + letters(80), 72},
      {"comment_line", "C" + head + letters(57), "C·······X·=·1···" + letters(57), 72},
      {"no_tab", "······X·=·1" + std::string(61, ' ') + "SEQ00010", "······X·=·1" + std::string(61, ' ') + "SEQ00010",
       72},
      {"trailing_blanks_past_72", head + letters(57) + "⇥⇥····", fitted + letters(57) + "······", 72},
      {"text_after_blanks_past_72", head + letters(57) + "⇥⇥····B", fitted + letters(57) + "······B", 72},
      {"at_132_kept", head + letters(57), plain + letters(57), 132},
      {"at_132_fitted", head + letters(117), fitted + letters(117), 132},
      {"at_72_past_in_tab_form", head + letters(117), fitted + letters(117), 72},
      // Text past the line length before the first TAB decides the line
      // alone: its TABs are SPACEs, trailing ones too.
      {"past_before_the_first_tab", "⇥" + letters(70) + "⇥⇥", "······" + letters(70) + "··", 72},
      {"past_before_the_first_tab_then_blanks", "⇥" + letters(70) + "··⇥Y", "······" + letters(70) + "···Y", 72},
      {"no_line_length", head + letters(57), plain + letters(57), 0},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(dos(visible(c.output + "\n")), convert(visible(c.input + "\n"), c.line_length));
  }
}

// The decision reads ahead at most 64 KiB from the TAB: a line whose text
// goes past the line length only after more blanks than that is written
// as it stands, at every buffer capacity.
TEST(ConvertTabForm, FitDecisionLooksAheadAtMostSixtyFourKiB) {
  const std::string text = "\tX = 1\t" + letters(50);
  const std::string fitted = "      X = 1 " + letters(50);
  const std::string plain = "      X = 1     " + letters(50);
  const std::string within(60000, ' '), beyond(70000, ' ');
  // Compared whole, so that a failure does not print 70,000 SPACEs.
  EXPECT_TRUE(dos(fitted + within + "B\n") == convert(text + within + "B\n"));
  EXPECT_TRUE(dos(plain + beyond + "B\n") == convert(text + beyond + "B\n"));
  for (std::size_t capacity : {std::size_t{3}, std::size_t{19}}) {
    SCOPED_TRACE(capacity);
    EXPECT_TRUE(dos(fitted + within + "B\n") == testing::convert_in_memory(dos(text + within + "B\n"), capacity));
    EXPECT_TRUE(dos(plain + beyond + "B\n") == testing::convert_in_memory(dos(text + beyond + "B\n"), capacity));
  }
}

TEST(ConvertTabForm, ColumnsDoNotWrapOnLongLines) {
  const std::string xs(40000, 'X');
  // The TAB at column 40007 is the first of its line, so it takes the shift
  // of 2 and runs to column 40017.
  EXPECT_EQ(dos("      " + xs + std::string(10, ' ') + "Y\n"), convert("\t" + xs + "\tY\n", layout::NO_LINE_LENGTH));
  // A SPACE before "!" far right of column 48 is copied as it stands.
  EXPECT_EQ(dos("C" + xs + " !\n"), convert("C" + xs + " !\n"));
}

// A sink that keeps, for the first "Z" of the input, the column tab form
// gave it, as the converter tells it.
struct TabFormColumnOfZ {
  std::int64_t found = 0;
  void see(int c, std::int64_t source) {
    if (c == 'Z' && found == 0) found = source;
  }
  void page() {}
  void directive() {}
  void copy(int c, std::int64_t, std::int64_t source) { see(c, source); }
  void copy_run(BufferedRun run, std::int64_t, std::int64_t source) {
    for (std::size_t i = 0; i < run.count; ++i) see(run.data[i], source + static_cast<std::int64_t>(i));
  }
  void fill(std::int64_t, std::int64_t) {}
  void mark(int c, int, std::int64_t, std::int64_t source) { see(c, source); }
  void drop(int c, std::int64_t, std::int64_t source) { see(c, source); }
  void fit_line() {}
  void expand_tab(std::int64_t, std::int64_t, std::int64_t) {}
  void align_bang(int c, std::int64_t, std::int64_t, std::int64_t source) { see(c, source); }
  void end_line() {}
};

// The column tab form gives a character, which the fit rule and the report
// both go by: the label's TAB leads to column 7, or to 6 before a digit
// mark, a label of 6 or more characters gives its TAB a column of its own,
// and every other TAB takes one column, whatever the conversion writes.
TEST(ConvertTabForm, TellsTheSinkTheTabFormColumn) {
  const struct {
    const char* name;
    const char* input;
    std::int64_t column;
  } cases[] = {
      {"statement", "⇥Z·=·1\n", 7},
      {"digit_mark_blank", "⇥1·Z\n", 8},
      {"digit_mark_tab", "⇥1⇥Z\n", 8},
      {"digit_mark_text", "⇥1Z\n", 7},
      {"letter_mark_tab", "⇥A⇥Z\n", 9},
      {"short_label", "12345⇥Z\n", 7},
      {"long_label", "1234567⇥Z\n", 9},
      {"long_label_digit_mark", "1234567⇥1Z\n", 10},
      {"tabs_in_the_body", "⇥X⇥⇥Z\n", 10},
      {"after_a_lined_up_comment", "⇥X·=·1·!Z\n", 14},
      {"fitted_line", "⇥X·=·1⇥⇥⇥⇥⇥⇥⇥⇥+·Z\n", 22},
      {"comment_line", "C⇥Z\n", 3},
      {"second_line", "⇥X\n⇥⇥Z\n", 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    write_file(dir.path("in"), dos(visible(c.input)));
    TextInput in = open_input(dir.path("in").c_str());
    TabFormColumnOfZ sink;
    convert_tab_form(in, sink, ConversionOptions{72});
    EXPECT_EQ(c.column, sink.found);
  }
}

}  // namespace
}  // namespace tab2fixed
