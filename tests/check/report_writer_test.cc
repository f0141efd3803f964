/*
 * Checks how findings become text, first through the helpers that escape JSON strings,
 * percent-encode names, build URIs and lay out a source line, then through whole reports. Most
 * whole-report tests share the finding `TAB_IN_TEXT` and the helper `written`, which runs a
 * ReportWriter through begin, write and end, in that order, and reads the bytes back from a
 * temporary file. The last test drives its writers directly, because it needs a stream that
 * refuses data and has to ask the writer for the error afterwards.
 */
#include "check/report_writer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>

#include "support/test_files.h"

namespace tab2fixed {
namespace {

TEST(JsonString, EscapesWhatJsonMust) {
  const struct {
    const char* name;
    std::string_view text;
    const char* json;
  } cases[] = {
      {"plain", "a.f", R"("a.f")"},
      {"quote_and_backslash", R"(a"b\c)", R"("a\"b\\c")"},
      {"control_bytes", "a\nb\tc\x1b", R"("a\u000Ab\u0009c\u001B")"},
      {"utf8_kept", "\xC3\xA9t\xC3\xA9.f", "\"\xC3\xA9t\xC3\xA9.f\""},
      {"stray_high_byte", "a\xE9.f", R"("a\ufffd.f")"},
      {"cut_sequence", "a\xC3", R"("a\ufffd")"},
      {"overlong_form", "\xC0\xAF", R"("\ufffd\ufffd")"},
      {"surrogate", "\xED\xA0\x80", R"("\ufffd\ufffd\ufffd")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.json, json_string(c.text));
  }
}

TEST(PercentEncoded, EncodesAllButUnreservedBytesAndSlashes) {
  EXPECT_EQ("src/a-b_c.~1.f", percent_encoded("src/a-b_c.~1.f"));
  EXPECT_EQ("my%20src/%23x%25.f", percent_encoded("my src/#x%.f"));
  EXPECT_EQ("%C3%A9.f", percent_encoded("\xC3\xA9.f"));
  // A byte that is no UTF-8 keeps its value as %E9, where json_string would replace it. The colon
  // and backslash are encoded too, so separators and drive letters have to be handled before a
  // path gets here.
  EXPECT_EQ("caf%E9/a%3Ab%5C.f", percent_encoded("caf\xE9/a:b\\.f"));
}

TEST(PathUri, AbsolutePathsAreFileUrisAndOthersRelative) {
  const struct {
    const char* name;
    std::string_view path;
    // Selects the path rules by argument, so both sets are tested on whichever system runs this.
    // With it set, a backslash is a separator and a drive's colon survives only before a
    // separator: "Z:a.f" becomes "Z%3Aa.f".
    bool windows;
    const char* uri;
  } cases[] = {
      {"relative", "src/a.f", false, "src/a.f"},
      {"relative_colon_is_no_scheme", "a:b.f", false, "a%3Ab.f"},
      {"posix_absolute", "/home/me/My Src/a.f", false, "file:///home/me/My%20Src/a.f"},
      {"posix_backslash_is_a_byte", "a\\b.f", false, "a%5Cb.f"},
      {"windows_drive", "Z:\\src\\My Src\\EXTRACT.FOR", true, "file:///Z:/src/My%20Src/EXTRACT.FOR"},
      {"windows_drive_with_slashes", "c:/src/a.f", true, "file:///c:/src/a.f"},
      {"windows_relative", "src\\sub\\a.f", true, "src/sub/a.f"},
      {"windows_rooted", "\\src\\a.f", true, "file:///src/a.f"},
      {"windows_share", "\\\\server\\share\\a.f", true, "file://server/share/a.f"},
      {"windows_drive_relative", "Z:a.f", true, "Z%3Aa.f"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.uri, path_uri(c.path, c.windows));
  }
}

TEST(ShownSourceLine, TabsToStopsAndUnprintableBytesAsQuestionMarks) {
  // The first TAB fills columns 1 to 8 and "S = 'A" ends in 14, so the second TAB covers 15 and 16
  // and becomes two SPACEs.
  EXPECT_EQ("        S = 'A  B'", shown_source_line("\tS = 'A\tB'"));
  EXPECT_EQ("10      X", shown_source_line("10\tX"));
  // The two-byte letter counts as one column, so the TAB covers columns 2 to 8, seven SPACEs.
  EXPECT_EQ("\xC3\xA9       X", shown_source_line("\xC3\xA9\tX"));
  EXPECT_EQ("caf?    X?", shown_source_line("caf\xE9\tX\x1B"));
}

// The written report, each form, for one finding.
std::string written(ReportFormat format, ReportStyle style, const Finding& finding,
                    const std::string* source_line = nullptr) {
  std::FILE* out = std::tmpfile();
  if (out == nullptr) return "no temporary file";
  ReportWriter writer(format, std::move(style), "1.2.3", out);
  writer.begin();
  // The GCC form prints the first name; the second carries the raw byte, which is not UTF-8.
  writer.write(ReportedFile{"caf?.f", "caf\xE9.f"}, finding, source_line);
  writer.end();
  // A stream open for update needs a repositioning between writing and reading; this also flushes
  // what the writer left in the buffer.
  std::rewind(out);
  std::string result;
  // `c` is an int so that a 0xFF byte stays distinct from EOF.
  for (int c = std::getc(out); c != EOF; c = std::getc(out)) result += static_cast<char>(c);
  std::fclose(out);
  return result;
}

// Fits the line "\tS = 'A\tB'": its second TAB is byte 8, and stands in screen column 15 because
// the first TAB moves the text on to column 9.
const Finding TAB_IN_TEXT{2, 8, Hazard::tab_in_text, "a TAB", 13, 16, 8, 15};

TEST(ReportWriter, GccFormInEitherColumnUnit) {
  ReportStyle style;
  // Without this a second line, the note, would follow the warning.
  style.notes = false;
  EXPECT_EQ("caf?.f:2:15: warning: a TAB [tab-in-text]\n", written(ReportFormat::gcc, style, TAB_IN_TEXT));
  style.unit = ColumnUnit::byte;
  EXPECT_EQ("caf?.f:2:8: warning: a TAB [tab-in-text]\n", written(ReportFormat::gcc, style, TAB_IN_TEXT));
}

// GCC's colours and its margin, with the caret under the screen column.
TEST(ReportWriter, GccFormWithColourAndTheSourceLine) {
  ReportStyle style;
  style.colour = true;
  const std::string line = "\tS = 'A\tB'";
  // The caret follows the margin's "| " and fourteen SPACEs, which puts it under screen column 15
  // of the expanded line above it.
  EXPECT_EQ(
      "\033[01m\033[Kcaf?.f:2:15:\033[m\033[K \033[01;35m\033[Kwarning:\033[m\033[K a TAB "
      "[\033[01;35m\033[Ktab-in-text\033[m\033[K]\n"
      "    2 |         S = 'A  B'\n"
      "      |               \033[01;32m\033[K^\033[m\033[K\n"
      "\033[01m\033[Kcaf?.f:2:15:\033[m\033[K \033[01;36m\033[Knote:\033[m\033[K write the TAB as CHAR(9), joined "
      "with //, before converting, or accept the SPACEs\n",
      written(ReportFormat::gcc, style, TAB_IN_TEXT, &line));
}

// JSON and SARIF are never coloured, whatever the style says.
TEST(ReportWriter, ColourNeverReachesJsonOrSarif) {
  ReportStyle style;
  style.colour = true;
  EXPECT_EQ(std::string::npos, written(ReportFormat::json, style, TAB_IN_TEXT).find('\033'));
  EXPECT_EQ(std::string::npos, written(ReportFormat::sarif, style, TAB_IN_TEXT).find('\033'));
}

// A write the stream refuses is kept, and nothing more is written after
// it, in every form.
TEST(ReportWriter, KeepsTheFirstFailedWrite) {
  if (!testing::full_device_present()) GTEST_SKIP() << "/dev/full is not a character device here";
  for (ReportFormat format : {ReportFormat::gcc, ReportFormat::json, ReportFormat::sarif}) {
    std::FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(nullptr, full);
    // Unbuffered, so that the device's refusal reaches the writer during its own calls and not
    // only at fclose. It has to come before the first output on the stream.
    std::setvbuf(full, nullptr, _IONBF, 0);
    ReportWriter writer(format, ReportStyle{}, "1.0", full);
    EXPECT_EQ(0, writer.error());
    writer.begin();
    Finding finding;
    finding.line = 1;
    finding.column = 2;
    finding.message = "a message";
    writer.write(ReportedFile{"a.f", "a.f"}, finding);
    writer.end();
    EXPECT_EQ(ENOSPC, writer.error()) << static_cast<int>(format);
    std::fclose(full);
  }
}

}  // namespace
}  // namespace tab2fixed
