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

TEST(UriReference, EncodesAllButUnreservedBytesAndSlashes) {
  EXPECT_EQ("src/a-b_c.~1.f", uri_reference("src/a-b_c.~1.f"));
  EXPECT_EQ("my%20src/%23x%25.f", uri_reference("my src/#x%.f"));
  EXPECT_EQ("%C3%A9.f", uri_reference("\xC3\xA9.f"));
}

// A write the stream refuses is kept, and nothing more is written after
// it, in every form.
TEST(ReportWriter, KeepsTheFirstFailedWrite) {
  if (!testing::full_device_present()) GTEST_SKIP() << "/dev/full is not a character device here";
  for (ReportFormat format : {ReportFormat::gcc, ReportFormat::json, ReportFormat::sarif}) {
    std::FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(nullptr, full);
    std::setvbuf(full, nullptr, _IONBF, 0);
    ReportWriter writer(format, true, "1.0", full);
    EXPECT_EQ(0, writer.error());
    writer.begin();
    Finding finding;
    finding.line = 1;
    finding.column = 2;
    finding.message = "a message";
    writer.write("a.f", finding);
    writer.end();
    EXPECT_EQ(ENOSPC, writer.error()) << static_cast<int>(format);
    std::fclose(full);
  }
}

}  // namespace
}  // namespace tab2fixed
