// The unified diff of the read-only runs, and the conversion in memory it
// compares with.
#include "run/unified_diff.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/change_report.h"

namespace tab2fixed {
namespace {

// The lines of `text`, each with its LF, as the diff cuts them.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    lines.push_back(text.substr(start, end - start));
    start = end;
  }
  return lines;
}

// Applies `diff` to `before` as patch does, checking each line that the
// hunks say stands there; returns the result, or "MISMATCH" when a hunk
// does not fit.
std::string patched(const std::string& diff, const std::string& before) {
  const std::vector<std::string> old_lines = lines_of(before);
  std::vector<std::string> patch = lines_of(diff);
  std::string result;
  std::size_t at = 0;  // the old lines passed
  for (std::size_t k = 2; k < patch.size(); ++k) {
    const std::string& line = patch[k];
    if (line.starts_with("@@ -")) {
      std::size_t first = std::stoul(line.substr(4));
      const std::size_t comma = line.find(',');
      const std::size_t space = line.find(' ', 4);
      const bool empty = comma < space && std::stoul(line.substr(comma + 1)) == 0;
      const std::size_t start = empty ? first : first - 1;
      if (start < at) return "MISMATCH";
      for (; at < start; ++at) result += old_lines.at(at);
      continue;
    }
    // A line without a line end is followed by the marker line.
    std::string text = line.substr(1);
    if (k + 1 < patch.size() && patch[k + 1].starts_with("\\ No newline")) {
      text.pop_back();
      ++k;
    }
    if (line[0] == '+') {
      result += text;
    } else {
      if (at >= old_lines.size() || old_lines[at] != text) return "MISMATCH";
      if (line[0] == ' ') result += text;
      ++at;
    }
  }
  for (; at < old_lines.size(); ++at) result += old_lines[at];
  return result;
}

TEST(UnifiedDiff, AppliesToGiveTheNewBytes) {
  std::string long_before, long_after;
  for (int i = 0; i < 40; ++i) {
    long_before.append("line ").append(std::to_string(i)).append("\r\n");
    long_after.append(i == 3 || i == 30 ? "changed " : "line ").append(std::to_string(i)).append("\r\n");
  }
  const struct {
    const char* name;
    std::string before, after;
  } cases[] = {
      {"every_line", "\tA\r\n\tB\r\n", "      A\r\n      B\r\n"},
      {"no_last_line_end_before", "a\nb", "a\r\nb"},
      {"no_last_line_end_after", "a\nb\n", "a\nb"},
      {"from_empty", "", "x\r\n"},
      {"to_empty", "x\r\ny\r\n", ""},
      {"lines_taken_out", "1\n2\n3\n4\n5\n6\n7\n8\n9\n", "1\n2\n4\n5\n6\n7\n9\n"},
      {"lines_put_in", "1\n2\n3\n", "0\n1\n2\n2.5\n3\n4\n"},
      {"far_apart_changes", long_before, long_after},
      {"counts_differ_far_apart", long_before, long_after.substr(0, long_after.size() - 9)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string diff = unified_diff("d/x.f", c.before, c.after);
    ASSERT_TRUE(diff.starts_with("--- a/d/x.f\n+++ b/d/x.f\n@@ -")) << diff;
    EXPECT_EQ(c.after, patched(diff, c.before)) << diff;
  }
}

TEST(UnifiedDiff, WritesHunksAsDiffDoes) {
  EXPECT_EQ("", unified_diff("x.f", "same\n", "same\n"));
  EXPECT_EQ("--- a/x.f\n+++ b/x.f\n@@ -1,2 +1,2 @@\n-\tA\r\n-\tB\n\\ No newline at end of file\n"
            "+      A\r\n+      B\n\\ No newline at end of file\n",
            unified_diff("x.f", "\tA\r\n\tB", "      A\r\n      B"));
  // Three lines of context, and changes parted by more than six in hunks of their own.
  std::string before, after;
  for (int i = 1; i <= 20; ++i) {
    before.append(std::to_string(i)).append("\n");
    after.append(i == 2 || i == 17 ? "x" : "").append(std::to_string(i)).append("\n");
  }
  EXPECT_EQ("--- a/x.f\n+++ b/x.f\n@@ -1,5 +1,5 @@\n 1\n-2\n+x2\n 3\n 4\n 5\n"
            "@@ -14,7 +14,7 @@\n 14\n 15\n 16\n-17\n+x17\n 18\n 19\n 20\n",
            unified_diff("x.f", before, after));
  EXPECT_EQ("--- a/x.f\n+++ b/x.f\n@@ -0,0 +1 @@\n+a\n", unified_diff("x.f", "", "a\n"));
}

TEST(UnifiedDiff, QuotesNamesAsGitDoes) {
  EXPECT_EQ("a/src/x.f", diff_label("a/", "src/x.f"));
  EXPECT_EQ("\"a/t\\tab.f\"", diff_label("a/", "t\tab.f"));
  EXPECT_EQ("\"b/\\303\\251.f\"", diff_label("b/", "\xc3\xa9.f"));
  EXPECT_EQ("\"a/q\\\"\\\\.f\"", diff_label("a/", "q\"\\.f"));
  EXPECT_TRUE(unified_diff("sp ace.f", "a\n", "b\n").starts_with("--- a/sp ace.f\t\n+++ b/sp ace.f\t\n"));
}

// A change on every line of a large file is paired line by line, not
// matched through a table of every pair of lines.
TEST(UnifiedDiff, EveryLineChangedInALargeFile) {
  std::string before, after;
  for (int i = 0; i < 200000; ++i) {
    before.append("\tX = ").append(std::to_string(i)).append("\r\n");
    after.append("      X = ").append(std::to_string(i)).append("\r\n");
  }
  const std::string diff = unified_diff("big.f", before, after);
  EXPECT_EQ(after, patched(diff, before));
}

TEST(ChangeReport, DiffersExactlyWhenTheConversionIsNotTheFile) {
  EXPECT_FALSE(report_change("a.f", "      X = 1\r\n", "      X = 1\r\n", true).differs);
  EXPECT_EQ("", report_change("a.f", "      X = 1\r\n", "      X = 1\r\n", false).text);
  const ChangeReport report = report_change("a.f", "\tX = 1\r\n", "      X = 1\r\n", true);
  EXPECT_TRUE(report.differs);
  EXPECT_EQ("--- a/a.f\n+++ b/a.f\n@@ -1 +1 @@\n-\tX = 1\r\n+      X = 1\r\n", report.text);
  EXPECT_EQ("a.f\n", report_change("a.f", "\tX = 1\r\n", "      X = 1\r\n", false).text);
  // A line end alone is a change.
  EXPECT_TRUE(report_change("a.f", "      X = 1\n", "      X = 1\r\n", false).differs);
}

}  // namespace
}  // namespace tab2fixed
