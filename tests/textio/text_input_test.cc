#include "textio/text_input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "support/test_files.h"

namespace tab2fixed {
namespace {

using testing::TempDir;
using testing::write_file;

// The capacities the streams are tested with: a few bytes, so that every
// byte meets a buffer edge, one more than a vector chunk, and the default.
constexpr std::size_t CAPACITIES[] = {LEAST_BUFFER_SIZE, 3, 19, TEXT_BUFFER_SIZE};

// Reads the whole text of a file holding `bytes` as get() delivers it,
// followed by one END_OF_INPUT; by buffered runs when `runs` is set.
std::vector<int> read_all(std::string_view bytes, bool runs = false, std::size_t capacity = TEXT_BUFFER_SIZE) {
  TempDir dir;
  write_file(dir.path("in"), bytes);
  TextInput stream = open_input(dir.path("in").c_str(), capacity);
  InputCursor in(stream);
  std::vector<int> text;
  int c;
  while ((c = in.get()) != END_OF_INPUT) {
    // A run is taken up to the next CR, which get() then passes over; it
    // holds c itself when c still stands before it.
    if (runs) {
      const char8_t* cr = in.next();
      while (cr < in.end() && *cr != CR) ++cr;
      const TakenRun taken = in.take_run_to(cr, c);
      if (!taken.holds_current) text.push_back(c);
      text.insert(text.end(), taken.run.data, taken.run.data + taken.run.count);
    } else {
      text.push_back(c);
    }
  }
  text.push_back(c);
  return text;
}

// Lends `bytes` to a TextInput `span` bytes at a time, each span copied to
// a block of its own with a cell before it and slack after it.
class SpanSource final : public ByteSource {
 public:
  SpanSource(std::string_view bytes, std::size_t span) : bytes_(bytes), span_(span) {}
  ByteSpan next_span() override {
    const std::size_t size = std::min(span_, bytes_.size() - taken_);
    block_.assign(1 + size + BUFFER_SLACK, u8'\x1A');
    std::memcpy(block_.data() + 1, bytes_.data() + taken_, size);
    taken_ += size;
    return {block_.data() + 1, size};
  }

 private:
  std::string_view bytes_;
  std::size_t span_;
  std::size_t taken_ = 0;
  std::u8string block_;
};

// As read_all(), from memory lent in spans of `span` bytes.
std::vector<int> read_all_from_memory(std::string_view bytes, std::size_t span) {
  SpanSource source(bytes, span);
  TextInput stream(source);
  std::vector<int> text;
  int c;
  while ((c = stream.get()) != END_OF_INPUT) text.push_back(c);
  text.push_back(c);
  EXPECT_TRUE(stream.is_open());
  EXPECT_EQ(0, stream.close());
  return text;
}

std::vector<int> chars(std::string_view text) {
  std::vector<int> values;
  for (char c : text) values.push_back(static_cast<unsigned char>(c));
  values.push_back(END_OF_INPUT);
  return values;
}

struct Case {
  const char* name;
  std::string bytes;
  std::string text;
};

// The case's file reads as its text, by get() and by buffered runs.
void expect_text(const Case& c, std::size_t capacity) {
  SCOPED_TRACE(std::string(c.name) + " with a buffer of " + std::to_string(capacity));
  EXPECT_EQ(chars(c.text), read_all(c.bytes, false, capacity));
  EXPECT_EQ(chars(c.text), read_all(c.bytes, true, capacity)) << "by buffered runs";
  // From memory, lent in spans whose slack holds SUBs, which must not count.
  for (std::size_t span : {std::size_t{1}, capacity, c.bytes.size() + 1}) {
    SCOPED_TRACE("from memory in spans of " + std::to_string(span));
    EXPECT_EQ(chars(c.text), read_all_from_memory(c.bytes, span));
  }
}

TEST(TextInput, TranslatesDosText) {
  const std::string no_cr(5000, 'x');
  const Case cases[] = {
      {"crlf_line_ends", "A\r\nB\r\n", "A\nB\n"},
      {"cr_dropped_anywhere", "A\rB\r\r\n\r", "AB\n"},
      {"only_crs", std::string(2000, '\r'), ""},
      {"sub_ends_text", "A\x1A" "B\r\n", "A"},
      {"sub_first_reads_empty", "\x1A" "ABC", ""},
      {"nul_and_high_bytes_pass", std::string("\0\x80\xFE\xFF", 4), std::string("\0\x80\xFE\xFF", 4)},
      {"empty_file", "", ""},
      {"cr_lf_at_every_offset", "a\r\nbc\r\ndef\r\nghij\r\n\r\n", "a\nbc\ndef\nghij\n\n"},
      {"sub_past_first_block", no_cr + no_cr + no_cr + no_cr + "\x1A" "tail", no_cr + no_cr + no_cr + no_cr},
  };
  for (const Case& c : cases) {
    for (std::size_t capacity : CAPACITIES) expect_text(c, capacity);
  }
}

// NULs after the last line end with nothing after them are padding, and
// end the text as a SUB does; NULs anywhere else are text, however long
// their run and wherever the buffer's edges cut it.
TEST(TextInput, NulPaddingEndsTheText) {
  for (std::size_t capacity : CAPACITIES) {
    // Runs of NULs over three buffers, and a few that lie inside one or
    // across one edge.
    const std::string long_nuls(3 * capacity + 5, '\0');
    const std::string nuls = std::string("\0\0\0", 3);
    const Case cases[] = {
        {"padding_after_the_last_line", "A\r\nB\r\n" + nuls, "A\nB\n"},
        {"padding_longer_than_a_buffer", "A\r\n" + long_nuls, "A\n"},
        {"crs_before_the_padding_count_for_nothing", "A\r\n\r\r" + nuls, "A\n"},
        {"padding_after_an_empty_line", "\r\n" + nuls, "\n"},
        {"nuls_then_a_letter_are_text", "A\r\n" + nuls + "B", "A\n" + nuls + "B"},
        {"long_nuls_then_a_letter_are_text", "A\r\n" + long_nuls + "B\r\n", "A\n" + long_nuls + "B\n"},
        {"nuls_then_a_cr_are_text", "A\r\n" + nuls + "\r", "A\n" + nuls},
        {"nuls_split_by_a_cr_are_text", "A\r\n" + nuls + "\r" + nuls, "A\n" + nuls + nuls},
        {"nuls_before_a_sub_are_text", "A\r\n" + nuls + "\x1A", "A\n" + nuls},
        {"nuls_ending_a_line_without_line_end_are_text", "A\r\nB" + nuls, "A\nB" + nuls},
        {"nuls_alone_are_text", nuls, nuls},
        {"nuls_in_a_line_are_text_and_padding_goes", "A" + nuls + "\r\n" + nuls, "A" + nuls + "\n"},
        {"padding_after_nuls_that_were_text", "A\r\n" + long_nuls + "\n" + long_nuls, "A\n" + long_nuls + "\n"},
    };
    for (const Case& c : cases) expect_text(c, capacity);
  }
}

// The buffered bytes, which the check looks at before anything is
// delivered, never show the padding either.
TEST(TextInput, PaddingIsNeverAmongTheBufferedBytes) {
  for (std::size_t capacity : CAPACITIES) {
    for (std::size_t count : {std::size_t{1}, capacity - 1, capacity, capacity + 1, 3 * capacity}) {
      SCOPED_TRACE(std::to_string(count) + " NULs with a buffer of " + std::to_string(capacity));
      TempDir dir;
      write_file(dir.path("in"), "10\tX = 1\r\n\t1\tY = 2\r\n" + std::string(count, '\0'));
      TextInput stream = open_input(dir.path("in").c_str(), capacity);
      InputCursor in(stream);
      for (int c; (c = in.get()) != END_OF_INPUT;) {
        ASSERT_NE(0, c);
        ASSERT_EQ(in.end(), std::find(in.next(), in.end(), 0));
      }
    }
  }
}

// What a stream tells, once its text has ended, of the bytes it did not
// deliver and of the NULs it did.
struct WhatFollows {
  std::vector<int> text;
  bool ended_at_sub;
  int only_padding;
  bool delivered_nul;
};

WhatFollows read_and_look_past(TextInput& stream) {
  stream.watch_for_nuls();
  WhatFollows seen;
  int c;
  while ((c = stream.get()) != END_OF_INPUT) seen.text.push_back(c);
  seen.text.push_back(c);
  seen.ended_at_sub = stream.ended_at_sub();
  seen.only_padding = stream.only_padding_follows();
  seen.delivered_nul = stream.delivered_nul();
  EXPECT_EQ(0, stream.error());
  return seen;
}

// Nothing is cut short unseen: after a SUB the rest of the file is padding
// only when it holds nothing but NULs and SUBs, however far the other
// bytes lie, and NULs that are not padding are told apart from those that
// are, from a file at every capacity and from memory in every span.
TEST(TextInput, TellsWhatFollowsTheEndOfTheText) {
  for (std::size_t capacity : CAPACITIES) {
    const std::string nuls = std::string("\0\0\0", 3);
    const std::string long_padding = std::string(3 * capacity + 5, '\0') + "\x1A\x1A" + nuls;
    struct Expected {
      const char* name;
      std::string bytes;
      std::string text;
      bool ended_at_sub;
      int only_padding;
      bool delivered_nul;
    };
    const Expected cases[] = {
        {"sub_at_the_end", "A\r\n\x1A", "A\n", true, 1, false},
        {"sub_then_nul_and_sub_padding", "A\r\n\x1A" + nuls + "\x1A\x1A" + nuls, "A\n", true, 1, false},
        {"sub_then_padding_longer_than_a_buffer", "A\r\n\x1A" + long_padding, "A\n", true, 1, false},
        {"sub_then_text", "A\r\n\x1A" + std::string("B\r\n"), "A\n", true, 0, false},
        {"sub_then_padding_then_text", "A\r\n\x1A" + long_padding + "B", "A\n", true, 0, false},
        {"sub_then_a_line_end", "A\r\n\x1A\r\n", "A\n", true, 0, false},
        {"no_sub", "A\r\nB\r\n", "A\nB\n", false, 1, false},
        {"nul_padding_at_the_end", "A\r\n" + nuls, "A\n", false, 1, false},
        {"nuls_then_text", "A\r\n" + nuls + "B\r\n", "A\n" + nuls + "B\n", false, 1, true},
        {"nuls_then_a_sub", "A\r\n" + nuls + "\x1A", "A\n" + nuls, true, 1, true},
        {"nuls_in_a_line_then_padding", "A" + nuls + "\r\n" + nuls, "A" + nuls + "\n", false, 1, true},
    };
    for (const Expected& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " with a buffer of " + std::to_string(capacity));
      TempDir dir;
      write_file(dir.path("in"), c.bytes);
      TextInput from_file = open_input(dir.path("in").c_str(), capacity);
      std::vector<WhatFollows> seen = {read_and_look_past(from_file)};
      for (std::size_t span : {std::size_t{1}, capacity}) {
        SpanSource source(c.bytes, span);
        TextInput from_memory(source);
        seen.push_back(read_and_look_past(from_memory));
      }
      for (const WhatFollows& one : seen) {
        EXPECT_EQ(chars(c.text), one.text);
        EXPECT_EQ(c.ended_at_sub, one.ended_at_sub);
        EXPECT_EQ(c.only_padding, one.only_padding);
        EXPECT_EQ(c.delivered_nul, one.delivered_nul);
      }
    }
  }
}

// Blocks as the file holds them: what the stream has buffered, CRs still
// in, then straight from the file, up to the first SUB.
TEST(TextInput, ReadBlockHandsOnTheBytesAsStored) {
  TempDir dir;
  write_file(dir.path("in"), "ab\r\ncdefgh\r\nij\x1AKL");
  TextInput in = open_input(dir.path("in").c_str(), 5);
  EXPECT_EQ('a', in.get());
  char8_t block[8];
  auto read = [&](std::size_t size) {
    const std::size_t got = in.read_block(block, size);
    return std::string(reinterpret_cast<const char*>(block), got);
  };
  EXPECT_EQ("b\r", read(2));
  EXPECT_EQ("\nc", read(8)) << "the rest of the buffer";
  EXPECT_EQ("defgh\r\ni", read(8));
  EXPECT_EQ("j\x1A", read(8)) << "up to the SUB, and the SUB";
  EXPECT_EQ("", read(8));
  EXPECT_EQ(END_OF_INPUT, in.get());
  EXPECT_EQ(0, in.error());
}

TEST(TextInput, ByteFFIsNotTheEnd) {
  EXPECT_EQ((std::vector<int>{255, 'A', END_OF_INPUT}), read_all("\xFF" "A"));
}

TEST(TextInput, EndRepeatsAndUngetOfEndChangesNothing) {
  TempDir dir;
  write_file(dir.path("in"), "A");
  TextInput in = open_input(dir.path("in").c_str());
  EXPECT_EQ('A', in.get());
  EXPECT_EQ(END_OF_INPUT, in.get());
  in.unget(END_OF_INPUT);
  EXPECT_EQ(END_OF_INPUT, in.get());
  EXPECT_EQ(END_OF_INPUT, in.get());
  EXPECT_EQ(0, in.error());
  EXPECT_EQ(0, in.close());
}

TEST(TextInput, UngetHandsBackTheLatestCharacter) {
  TempDir dir;
  // 19 characters fill the buffer exactly, so the 20th comes from a refill.
  write_file(dir.path("in"), std::string(19, 'a') + "b\r\nc");
  TextInput in = open_input(dir.path("in").c_str(), 19);
  for (int i = 0; i < 19; ++i) ASSERT_EQ('a', in.get());
  in.unget('a');
  EXPECT_EQ('a', in.get());
  EXPECT_EQ('b', in.get());
  in.unget('b');
  EXPECT_EQ('b', in.get());
  EXPECT_EQ('\n', in.get());
  EXPECT_EQ('c', in.get());
  in.unget('c');
  EXPECT_EQ('c', in.get());
  EXPECT_EQ(END_OF_INPUT, in.get());
}

// Every character is delivered once, whatever mix of get(), unget() and
// take_run_to() takes it, and wherever the buffer's edges fall; the text
// has no CR, so every buffered byte is a character.
TEST(TextInput, RunsAndGetsMeetAtEveryBufferEdge) {
  for (std::size_t capacity : CAPACITIES) {
    SCOPED_TRACE(capacity);
    std::string text;
    for (std::size_t i = 0; i < 3 * capacity + 7; ++i) text += static_cast<char>('a' + i % 26);
    TempDir dir;
    write_file(dir.path("in"), text);
    TextInput stream = open_input(dir.path("in").c_str(), capacity);
    InputCursor in(stream);
    std::string got;
    for (int c, turn = 0; (c = in.get()) != END_OF_INPUT; ++turn) {
      if (turn % 3 == 0) {
        in.unget(c);
        ASSERT_EQ(c, in.get());
      }
      std::size_t take = std::min<std::size_t>(static_cast<std::size_t>(turn % 5), static_cast<std::size_t>(in.end() - in.next()));
      const TakenRun taken = in.take_run_to(in.next() + take, c);
      if (!taken.holds_current) got += static_cast<char>(c);
      got.append(reinterpret_cast<const char*>(taken.run.data), taken.run.count);
    }
    EXPECT_EQ(text, got);
  }
}

// Reading ahead keeps what is buffered, adds at most one read of the
// capacity, moves the text to the start of the buffer when its end comes
// near, and stops at the SUB; get() then goes on where it was.
// Reads all of `stream`, whose text is `text`, reading ahead whenever fewer
// than 1000 bytes are buffered: what is buffered is always the text that
// comes next, and no read adds more than `most` bytes.
void expect_read_ahead_keeps_the_text(TextInput& stream, const std::string& text, std::size_t most) {
  InputCursor in(stream);
  std::string got;
  for (int c = 0; c != END_OF_INPUT;) {
    while (in.end() - in.next() < 1000) {
      const std::ptrdiff_t before = in.end() - in.next();
      if (!in.read_ahead()) break;
      ASSERT_LE(in.end() - in.next() - before, static_cast<std::ptrdiff_t>(most));
    }
    const std::string buffered(reinterpret_cast<const char*>(in.next()), static_cast<std::size_t>(in.end() - in.next()));
    ASSERT_EQ(text.substr(got.size(), buffered.size()), buffered) << "at " << got.size();
    for (int i = 0; i < 990 && (c = in.get()) != END_OF_INPUT; ++i) got += static_cast<char>(c);
  }
  EXPECT_EQ(text, got);
  EXPECT_FALSE(in.read_ahead());
}

TEST(TextInput, ReadAheadKeepsTheBufferedTextAndReadsOn) {
  std::string text;
  for (std::size_t i = 0; text.size() < TEXT_BUFFER_SIZE + TEXT_BUFFER_SIZE / 4; ++i) text += static_cast<char>('a' + i % 23);
  const std::string bytes = text + "\x1A" + "after the end";
  for (std::size_t capacity : CAPACITIES) {
    SCOPED_TRACE(capacity);
    TempDir dir;
    write_file(dir.path("in"), bytes);
    TextInput stream = open_input(dir.path("in").c_str(), capacity);
    expect_read_ahead_keeps_the_text(stream, text, capacity);
  }
  // From memory, a span read where it stands is copied into the buffer to
  // grow there, and a span longer than the room waits for the next read.
  for (std::size_t span : {std::size_t{1}, std::size_t{3}, std::size_t{1000}, std::size_t{4096}, 2 * TEXT_BUFFER_SIZE}) {
    SCOPED_TRACE("from memory in spans of " + std::to_string(span));
    SpanSource source(bytes, span);
    TextInput stream(source);
    expect_read_ahead_keeps_the_text(stream, text, TEXT_BUFFER_SIZE);
  }
}

// A look ahead reads on as get() does: the padding never shows among the
// bytes it buffers, and NULs with a byte after them are all delivered.
TEST(TextInput, ReadAheadTakesNulPaddingAsGetDoes) {
  const std::string lines = "10\tX = 1\r\n\t1\tY = 2\r\n";
  const std::string text = "10\tX = 1\n\t1\tY = 2\n";
  for (std::size_t capacity : CAPACITIES) {
    const std::string nuls(2 * capacity + 3, '\0');
    const Case cases[] = {
        {"padding", lines + nuls, text},
        {"nuls_then_a_letter", lines + nuls + "B", text + nuls + "B"},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " with a buffer of " + std::to_string(capacity));
      TempDir dir;
      write_file(dir.path("in"), c.bytes);
      TextInput stream = open_input(dir.path("in").c_str(), capacity);
      InputCursor in(stream);
      std::string got;
      for (int ch = 0; ch != END_OF_INPUT;) {
        while (in.read_ahead()) {
        }
        if (c.text.find('\0') == std::string::npos) {
          ASSERT_EQ(in.end(), std::find(in.next(), in.end(), 0));
        }
        if ((ch = in.get()) != END_OF_INPUT) got += static_cast<char>(ch);
      }
      EXPECT_EQ(c.text, got);
    }
  }
}

TEST(TextInput, OpenFailuresCarryTheReason) {
  TempDir dir;
  TextInput missing = open_input(dir.path("missing").c_str());
  EXPECT_FALSE(missing.is_open());
  EXPECT_EQ(ENOENT, missing.error());
  EXPECT_EQ(END_OF_INPUT, missing.get());

  TextInput folder = open_input(dir.path("").c_str());
  EXPECT_FALSE(folder.is_open());
  EXPECT_EQ(EISDIR, folder.error());
}

TEST(TextInput, ReadErrorEndsTheText) {
#ifndef __linux__
  GTEST_SKIP() << "needs /proc/self/mem, which only Linux has";
#endif
  // This process's own memory cannot be read at offset 0.
  TextInput in = open_input("/proc/self/mem");
  ASSERT_TRUE(in.is_open());
  EXPECT_EQ(END_OF_INPUT, in.get());
  EXPECT_EQ(END_OF_INPUT, in.get());
  EXPECT_EQ(EIO, in.error());
  TextInput by_blocks = open_input("/proc/self/mem");
  char8_t block[16];
  EXPECT_EQ(0u, by_blocks.read_block(block, sizeof block));
  EXPECT_EQ(EIO, by_blocks.error());
}

}  // namespace
}  // namespace tab2fixed
