/*
 * Checks how FortranReading sorts the characters of fixed-form statements into code, character
 * constants, Hollerith text and comments. Lines are fed one character at a time between start_line
 * and end_line, and the region answered for each is spelled as a letter, so a whole case compares
 * as one string. One reader serves all the lines of a case, because what is carried from line to
 * line is part of what is tested. A separate test puts a comment line in the middle of an open
 * constant.
 */
#include "convert/fortran_reading.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tab2fixed {
namespace {

// The regions of the statement-field characters of `lines`, one letter per
// character (c code, t character constant, h Hollerith, ! comment) and a
// "|" between lines. A line that begins with "&" is a continuation line and
// the "&" is not fed.
std::string regions(const std::vector<std::string>& lines) {
  FortranReading context;
  std::string shown;
  for (const std::string& line : lines) {
    bool continuation = !line.empty() && line[0] == '&';
    // The kind decides whether an open constant survives: after "X='AB" a continuation line goes
    // on as t, while an initial line starts again as c.
    context.start_line(continuation ? LineKind::continuation : LineKind::initial);
    for (std::size_t i = continuation ? 1 : 0; i < line.size(); ++i) {
      // Where char is signed, the cast keeps bytes above 127 from arriving as negative values.
      switch (context.next(static_cast<unsigned char>(line[i]))) {
        case Region::code: shown += 'c'; break;
        case Region::character: shown += 't'; break;
        case Region::hollerith: shown += 'h'; break;
        case Region::comment: shown += '!'; break;
      }
    }
    context.end_line();
    shown += '|';
  }
  return shown;
}

TEST(FortranReading, FindsConstantsAndComments) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    const char* expected;
  };
  // In FORMAT(2HA)X) the count and the H are still code, the next two characters, "A)", are h, and
  // X is code again. So the first parenthesis does not close the FORMAT.
  const Case cases[] = {
      {"quoted", {"X='A B'"}, "ccttttt|"},
      {"double_quoted", {"X=\"A'B\""}, "ccttttt|"},
      {"doubled_quote_inside", {"X='IT''S'"}, "ccttttttt|"},
      {"bang_comment", {"X=1 ! 'NOTE'"}, "cccc!!!!!!!!|"},
      {"bang_inside_constant", {"X='A!B'"}, "ccttttt|"},
      {"hollerith_in_format", {"FORMAT(2HA)X)"}, "ccccccccchhcc|"},
      {"hollerith_after_slash", {"DATA H/3H\tAB/"}, "ccccccccchhhc|"},
      {"hollerith_lower_case", {"F(1hx)"}, "cccchc|"},
      {"digits_of_a_name_are_no_count", {"X2H=1"}, "ccccc|"},
      {"do_loop_variable", {"DO 10 H=1,2"}, "ccccccccccc|"},
      {"constant_goes_on", {"X='AB", "& CD'"}, "ccttt|tttt|"},
      {"doubled_quote_across_lines", {"X='AB'", "&'C'"}, "cctttt|ttt|"},
      {"initial_line_ends_constant", {"X='AB", "Y=1"}, "ccttt|ccc|"},
      {"comment_ends_with_its_line", {"X=1 !A", "&+2"}, "cccc!!|cc|"},
      {"hollerith_ends_with_its_line", {"F(9HAB", "&)"}, "cccchh|c|"},
      // DEC's octal constants and record numbers open no constant.
      {"dec_octal_then_comment", {"M=\"20 ! NOTE"}, "cctttc!!!!!!|"},
      {"dec_octal_in_expression", {"M=\"20+1"}, "cctttcc|"},
      {"dec_octal_ends_with_its_line", {"M=\"20", "&+1"}, "ccttt|cc|"},
      {"quoted_octal_digits_closed", {"X=\"17\"!"}, "cctttt!|"},
      {"quoted_digits_then_words", {"X=\"12 apples!\""}, "cctttctttttttt|"},
      {"quoted_digit_blank_digit", {"X=\"1 2", "&3\""}, "ccttct|tt|"},
      {"direct_access_read", {"READ(1'5)X"}, "cccccccccc|"},
      {"direct_access_write_by_name", {"WRITE (U'R) X"}, "ccccccccccccc|"},
      {"direct_access_find", {"find (1'5)"}, "cccccccccc|"},
      {"format_after_the_unit", {"WRITE(6,'(A)')"}, "cccccccctttttc|"},
      {"no_io_keyword", {"READX='A'"}, "ccccccttt|"},
      {"record_number_only_after_the_unit", {"READ(1,2'A')"}, "cccccccctttc|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, regions(c.lines));
  }
}

TEST(FortranReading, CommentLinesLeaveAnOpenConstantOpen) {
  FortranReading context;
  context.start_line(LineKind::initial);
  for (char c : std::string("X='AB")) context.next(c);
  context.end_line();
  context.start_line(LineKind::comment);
  context.end_line();
  context.start_line(LineKind::continuation);
  // Asked before any character of the continuation line is fed, so the answer can only come from
  // state carried over the comment line.
  EXPECT_TRUE(context.in_character_constant());
  EXPECT_EQ(Region::character, context.next('C'));
}

}  // namespace
}  // namespace tab2fixed
