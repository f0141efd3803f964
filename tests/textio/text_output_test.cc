/*
 * Drives an output stream from its making to its close and compares the bytes that reach a file or
 * memory with those put in. Text goes in by single characters, by runs, by stored bytes or through
 * a cursor, and tiny capacities make the buffer's edges fall inside the data. Output may sit in
 * the buffer until close(), so tests that check written bytes close the stream before reading them
 * back. Failures come from a missing folder, from naming the input file as the output, and from
 * /dev/full, whose tests are skipped where that device is absent.
 */
#include "textio/text_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <filesystem>

#include "support/guarded_bytes.h"
#include "support/test_files.h"
#include "textio/text_input.h"

namespace tab2fixed {
namespace {

using testing::full_device_present;
using testing::guard_pages_available;
using testing::GuardedBytes;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

// Puts every byte of `text` into a new file and returns what the file
// holds; when `runs` is set, the text between LFs goes in with write().
std::string stored(std::string_view text, bool runs = false, LineEnd line_end = LineEnd::crlf) {
  TempDir dir;
  TextOutput out = create_output(dir.path("out").c_str(), nullptr, TEXT_BUFFER_SIZE, line_end);
  for (std::size_t i = 0; i < text.size();) {
    // Without `runs`, lf equals i and every byte goes through put(). With it, "AB\nC" gives
    // write("AB"), put('\n') and write("C"): the npos of a last line without LF is cut to the size
    // of the text. LFs stay out of write(), so put() is what translates them here.
    std::size_t lf = runs ? std::min(text.find('\n', i), text.size()) : i;
    if (lf > i) {
      out.write(reinterpret_cast<const char8_t*>(text.data() + i), lf - i);
      i = lf;
    } else {
      out.put(static_cast<unsigned char>(text[i++]));
    }
  }
  // The close comes before the read, as bytes may still be in the buffer; its 0 also shows that no
  // earlier write failed.
  EXPECT_EQ(0, out.close());
  return read_file(dir.path("out"));
}

TEST(TextOutput, StoresDosText) {
  struct Case {
    const char* name;
    std::string text;
    std::string bytes;
  };
  // 20000 lines of 3 bytes make 60000 bytes of text and, with a CR added to each, 80000 stored
  // bytes.
  std::string long_text, long_bytes;
  for (int i = 0; i < 20000; ++i) {
    long_text += "ab\n";
    long_bytes += "ab\r\n";
  }
  const Case cases[] = {
      {"lf_as_crlf", "A\nB\n", "A\r\nB\r\n"},
      {"bare_cr_kept", "A\rB", "A\rB"},
      {"no_end_added", "A", "A"},
      {"nothing_put", "", ""},
      {"nul_and_high_bytes", std::string("\0\xFF\x80", 3), std::string("\0\xFF\x80", 3)},
      // Long enough to cross many buffers and file blocks.
      {"many_blocks", long_text, long_bytes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.bytes, stored(c.text));
    // The same bytes must come out whichever way the text went in, so a difference here but not
    // above points at write().
    EXPECT_EQ(c.bytes, stored(c.text, true)) << "by runs";
  }
}

// A stream made with LF line ends stores every byte as it stands, and
// nothing is added.
TEST(TextOutput, StoresUnixText) {
  std::string long_text;
  for (int i = 0; i < 20000; ++i) long_text += "ab\n";
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"lf_as_it_stands", "A\nB\n"},
      {"bare_cr_kept", "A\rB\r\n"},
      {"no_end_added", "A"},
      {"nothing_put", ""},
      {"many_blocks", long_text},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.text, stored(c.text, false, LineEnd::lf));
    EXPECT_EQ(c.text, stored(c.text, true, LineEnd::lf)) << "by runs";
  }
}

// The line end is the stream's from its making: a cursor of that kind
// writes it at every buffer edge, and a refused or failed stream keeps it.
TEST(TextOutput, UnixLineEndsThroughACursorAtEveryEdge) {
  for (std::size_t capacity : {std::size_t{2}, std::size_t{3}, std::size_t{19}, TEXT_BUFFER_SIZE}) {
    SCOPED_TRACE(capacity);
    TempDir dir;
    TextOutput out = create_output(dir.path("out").c_str(), nullptr, capacity, LineEnd::lf);
    EXPECT_EQ(LineEnd::lf, out.line_end());
    std::string expected;
    {
      OutputCursor<LineEnd::lf> cursor(out);
      for (int line = 0; line < 50; ++line) {
        cursor.put('A');
        // The count runs from 0 to 6, so lines of 2 to 8 bytes shift against the buffer's edges,
        // and every seventh line asks for no spaces at all.
        cursor.put_spaces(static_cast<std::size_t>(line % 7));
        cursor.put('\n');
        expected += 'A' + std::string(static_cast<std::size_t>(line % 7), ' ') + '\n';
      }
    }
    EXPECT_EQ(0, out.close());
    EXPECT_EQ(expected, read_file(dir.path("out")));
  }
  // Leaving the argument out gives CRLF. The second stream cannot be opened, its folder being
  // missing, yet it still reports the line end it was asked for.
  TempDir dir;
  EXPECT_EQ(LineEnd::crlf, create_output(dir.path("default").c_str()).line_end());
  EXPECT_EQ(LineEnd::lf, create_output(dir.path("missing/out").c_str(), nullptr, TEXT_BUFFER_SIZE, LineEnd::lf).line_end());
}

// Keeps what a TextOutput stores into memory, and the largest piece.
struct KeptBytes final : ByteSink {
  void store(const char8_t* bytes, std::size_t count) override {
    kept.append(reinterpret_cast<const char*>(bytes), count);
    largest = std::max(largest, count);
  }
  std::string kept;
  std::size_t largest = 0;
};

TEST(TextOutput, StoresIntoMemoryAsIntoAFile) {
  // Holds a CR right after an LF and a line of 300 characters, far longer than the two small
  // buffers.
  const std::string text = "10\tX = 1\n\rC\n" + std::string(300, 'y') + "\n";
  for (LineEnd line_end : {LineEnd::crlf, LineEnd::lf}) {
    for (std::size_t capacity : {std::size_t{3}, std::size_t{19}, TEXT_BUFFER_SIZE}) {
      SCOPED_TRACE(std::to_string(capacity) + (line_end == LineEnd::lf ? " with LF line ends" : ""));
      KeptBytes sink;
      TextOutput out(sink, capacity, line_end);
      ASSERT_TRUE(out.is_open());
      EXPECT_EQ(line_end, out.line_end());
      // The cast keeps a char with its high bit set from becoming negative, so it could not be
      // mistaken for the -1 of a failed put().
      for (char c : text) EXPECT_EQ(static_cast<unsigned char>(c), out.put(static_cast<unsigned char>(c)));
      EXPECT_EQ(0, out.close());
      // The file made by stored() uses the default capacity, so this also shows that the buffer's
      // size does not change the bytes.
      EXPECT_EQ(stored(text, false, line_end), sink.kept);
      // A sink is never handed more than one buffer's worth at a time, even with a CR added before
      // each LF.
      EXPECT_LE(sink.largest, capacity);
      EXPECT_FALSE(out.is_open());
    }
  }
}

// Stored bytes follow what is buffered, untranslated, and a failed write
// reaches close().
TEST(TextOutput, WriteStoredFollowsTheBuffer) {
  TempDir dir;
  TextOutput out = create_output(dir.path("out").c_str());
  out.put('a');
  out.put('\n');
  const char8_t stored_bytes[] = u8"b\r\nc\n";
  // The size is less one to leave out the literal's closing NUL. The two LFs inside it stay as
  // they are, one after a CR and one bare, while those put before and after become CR LF.
  out.write_stored(stored_bytes, sizeof stored_bytes - 1);
  out.put('\n');
  EXPECT_EQ(0, out.close());
  EXPECT_EQ("a\r\nb\r\nc\n\r\n", read_file(dir.path("out")));
  if (!full_device_present()) GTEST_SKIP() << "/dev/full is not a character device here";
  TextOutput full = create_output("/dev/full");
  full.write_stored(stored_bytes, sizeof stored_bytes - 1);
  // The failure already shows before close(), unlike that of a single put() that still fits in the
  // buffer.
  EXPECT_TRUE(full.failed());
  EXPECT_EQ(-1, full.close());
  EXPECT_EQ(ENOSPC, full.error());
}

TEST(TextOutput, PutStoresTheLowEightBits) {
  TempDir dir;
  TextOutput out = create_output(dir.path("out").c_str());
  // 0x141 keeps only its low byte, 0x41, which is 'A'. For -1 that byte is 0xFF, returned as 255,
  // so a stored byte never looks like the -1 that means failure.
  EXPECT_EQ(0x41, out.put(0x141));
  EXPECT_EQ(255, out.put(-1));
  EXPECT_EQ(0, out.close());
  EXPECT_EQ("A\xFF", read_file(dir.path("out")));
}

TEST(TextOutput, CreateTruncatesAnExistingFile) {
  TempDir dir;
  write_file(dir.path("out"), "old contents");
  TextOutput out = create_output(dir.path("out").c_str());
  // Read while the stream is still open: the old contents go when the file is created, not at the
  // first write or at close().
  EXPECT_EQ("", read_file(dir.path("out")));
  EXPECT_EQ(0, out.close());
  EXPECT_EQ("", read_file(dir.path("out")));
}

TEST(TextOutput, CreateInAMissingFolderFails) {
  TempDir dir;
  TextOutput out = create_output(dir.path("missing/out").c_str());
  EXPECT_FALSE(out.is_open());
  EXPECT_EQ(ENOENT, out.error());
  // Putting into a stream that never opened is allowed and answers -1.
  EXPECT_EQ(-1, out.put('A'));
}

TEST(TextOutput, RefusesTheInputFileAndLeavesItWhole) {
  TempDir dir;
  write_file(dir.path("in"), "source\r\n");
  std::error_code error;
  // A hard link is a second name for the same file with nothing in its path to show it, so
  // comparing paths would miss it; the identity taken from the open input does not.
  std::filesystem::create_hard_link(dir.path("in"), dir.path("hard"), error);
  ASSERT_FALSE(error) << error.message();
  // Windows lets only some users make symbolic links.
  std::filesystem::create_symlink("in", dir.path("soft"), error);
  const bool has_symlink = !error;
  TextInput in = open_input(dir.path("in").c_str());
  for (const char* name : {"in", "hard", "soft", "./in"}) {
    SCOPED_TRACE(name);
    if (std::string_view(name) == "soft" && !has_symlink) continue;
    TextOutput out = create_output(dir.path(name).c_str(), &in.identity());
    EXPECT_FALSE(out.is_open());
    EXPECT_TRUE(out.is_input_file());
  }
  // Opening for output normally empties a file, so the refusal has to come before any truncation.
  // Intact contents after all the attempts prove that order.
  EXPECT_EQ("source\r\n", read_file(dir.path("in")));

  // Passing an identity must not refuse every file: a different one opens as usual.
  TextOutput other = create_output(dir.path("other").c_str(), &in.identity());
  EXPECT_TRUE(other.is_open());
  EXPECT_FALSE(other.is_input_file());
}

TEST(TextOutput, FullDeviceFailsAtClose) {
  if (!full_device_present()) GTEST_SKIP() << "/dev/full is not a character device here";
  TextOutput out = create_output("/dev/full");
  ASSERT_TRUE(out.is_open());
  // One byte fits in the buffer, so the device is first written to when the stream closes, and
  // that is where the error has to appear. A caller that ignored close() would miss it.
  out.put('A');
  EXPECT_EQ(-1, out.close());
  EXPECT_EQ(ENOSPC, out.error());
}

TEST(TextOutput, SpacesAndRunsLongerThanTheBuffer) {
  for (std::size_t capacity : {std::size_t{3}, std::size_t{19}, TEXT_BUFFER_SIZE}) {
    SCOPED_TRACE(capacity);
    TempDir dir;
    TextOutput out = create_output(dir.path("out").c_str(), nullptr, capacity);
    // With a capacity of 3 this makes 9 letters after 7 spaces, so both calls must empty the
    // buffer more than once before they end.
    const std::string run(2 * capacity + 3, 'r');
    {
      OutputCursor cursor(out);
      cursor.put('A');
      cursor.put_spaces(2 * capacity + 1);
      cursor.write(reinterpret_cast<const char8_t*>(run.data()), run.size());
      cursor.put('\n');
    }
    EXPECT_EQ(0, out.close());
    std::string expected(1, 'A');
    expected.append(2 * capacity + 1, ' ');
    expected += run + "\r\n";
    EXPECT_EQ(expected, read_file(dir.path("out")));
  }
}

// A run in an input buffer goes out whole whatever its length and
// wherever the output buffer's edge falls: the fixed-block copy and the
// plain one give the same bytes.
TEST(TextOutput, BufferedRunsMatchThePlainCopy) {
  // The extra BUFFER_SLACK cells are part of the contract of copy_buffered_run(), which copies in
  // fixed blocks and may touch cells past the count. The targets below have the same room.
  char8_t source[64 + BUFFER_SLACK];
  for (std::size_t i = 0; i < sizeof source; ++i) source[i] = static_cast<char8_t>('a' + i % 26);
  for (std::size_t count = 0; count <= 64; ++count) {
    char8_t fast[64 + BUFFER_SLACK] = {}, plain[64 + BUFFER_SLACK] = {};
    // Both copies return the end of what counts, not of what was touched, so the next run can be
    // placed there. Only the first `count` bytes are compared.
    EXPECT_EQ(fast + count, copy_buffered_run(fast, {source, count}));
    EXPECT_EQ(plain + count, copy_run_plainly(plain, {source, count}));
    EXPECT_EQ(0, std::memcmp(fast, plain, count)) << count;
  }
  for (std::size_t capacity : {std::size_t{3}, std::size_t{19}}) {
    TempDir dir;
    TextOutput out = create_output(dir.path("out").c_str(), nullptr, capacity);
    std::string expected;
    {
      OutputCursor cursor(out);
      // Lengths 0 to 40 add up to 820 bytes, so runs start at varied places in the buffer, and
      // many are longer than all of it.
      for (std::size_t count = 0; count <= 40; ++count) {
        cursor.write_buffered({source, count});
        expected.append(reinterpret_cast<const char*>(source), count);
      }
    }
    EXPECT_EQ(0, out.close());
    EXPECT_EQ(expected, read_file(dir.path("out"))) << capacity;
  }
}

// The fixed-block copy reads no further than a run's slack: each run ends
// BUFFER_SLACK bytes before a page with no access.
TEST(TextOutput, BufferedRunsAreReadNoFurtherThanTheirSlack) {
  if (!guard_pages_available()) GTEST_SKIP() << "needs mmap, to put a page with no access after the run";
  const GuardedBytes memory(64 + BUFFER_SLACK);
  ASSERT_NE(nullptr, memory.begin());
  for (std::size_t i = 0; i < 64 + BUFFER_SLACK; ++i) memory.begin()[i] = static_cast<char8_t>('a' + i % 26);
  for (std::size_t count = 0; count <= 64; ++count) {
    // Exactly count + BUFFER_SLACK bytes can be read from here. For a count of 0 the run starts at
    // the slack itself, and reading one byte beyond the slack would stop the process.
    const char8_t* const run = memory.end() - BUFFER_SLACK - count;
    char8_t copy[64 + BUFFER_SLACK] = {};
    EXPECT_EQ(copy + count, copy_buffered_run(copy, {run, count}));
    EXPECT_EQ(0, std::memcmp(copy, run, count)) << count;
  }
}

TEST(TextOutput, FullDeviceStopsStoringOnceAWriteFailed) {
  if (!full_device_present()) GTEST_SKIP() << "/dev/full is not a character device here";
  TextOutput out = create_output("/dev/full");
  int last = 0;
  // Early puts succeed because they only fill the buffer; -1 comes once a full buffer has to be
  // written out. The bound of four buffers keeps the loop finite if no error is ever reported.
  for (std::size_t i = 0; i < 4 * TEXT_BUFFER_SIZE && last != -1; ++i) last = out.put('A');
  EXPECT_EQ(-1, last);
  EXPECT_EQ(ENOSPC, out.error());
  // The failure sticks: later puts are refused, and close() reports it again even though put()
  // already has.
  EXPECT_EQ(-1, out.put('B'));
  EXPECT_EQ(-1, out.close());
}

}  // namespace
}  // namespace tab2fixed
