#include "textio/text_input.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "support/test_files.h"

namespace tab2fixed {
namespace {

using testing::TempDir;
using testing::write_file;

// Reads the whole text of a file holding `bytes` as get() delivers it,
// followed by one END_OF_INPUT; through a TextReader when `reader` is set.
std::vector<int> read_all(std::string_view bytes, bool reader = false) {
  TempDir dir;
  write_file(dir.path("in"), bytes);
  TextInput in = open_input(dir.path("in").c_str());
  std::vector<int> text;
  int c;
  if (reader) {
    TextReader read(in);
    while ((c = read.get()) != END_OF_INPUT) text.push_back(c);
  } else {
    while ((c = in.get()) != END_OF_INPUT) text.push_back(c);
  }
  text.push_back(c);
  return text;
}

std::vector<int> chars(std::string_view text) {
  std::vector<int> values;
  for (char c : text) values.push_back(static_cast<unsigned char>(c));
  values.push_back(END_OF_INPUT);
  return values;
}

TEST(TextInput, TranslatesDosText) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string text;
  };
  const std::string no_cr(5000, 'x');
  const Case cases[] = {
      {"crlf_line_ends", "A\r\nB\r\n", "A\nB\n"},
      {"cr_dropped_anywhere", "A\rB\r\r\n\r", "AB\n"},
      {"only_crs", std::string(2000, '\r'), ""},
      {"sub_ends_text", "A\x1A" "B\r\n", "A"},
      {"sub_first_reads_empty", "\x1A" "ABC", ""},
      {"nul_and_high_bytes_pass", std::string("\0\x80\xFE\xFF", 4), std::string("\0\x80\xFE\xFF", 4)},
      {"empty_file", "", ""},
      // Bytes straddling the 512-byte buffer and the file block.
      {"cr_at_buffer_edge", std::string(511, 'a') + "\r\n" + "b", std::string(511, 'a') + "\nb"},
      {"sub_past_first_block", no_cr + no_cr + no_cr + no_cr + "\x1A" "tail", no_cr + no_cr + no_cr + no_cr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(chars(c.text), read_all(c.bytes));
    EXPECT_EQ(chars(c.text), read_all(c.bytes, true)) << "through a TextReader";
  }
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
  // 512 characters fill the buffer exactly, so the 513th comes from a refill.
  write_file(dir.path("in"), std::string(512, 'a') + "b\r\nc");
  TextInput in = open_input(dir.path("in").c_str());
  for (int i = 0; i < 512; ++i) ASSERT_EQ('a', in.get());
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

TEST(TextReader, UngetsAndHandsThePositionBack) {
  TempDir dir;
  write_file(dir.path("in"), std::string(512, 'a') + "bc");
  TextInput in = open_input(dir.path("in").c_str());
  {
    TextReader read(in);
    for (int i = 0; i < 512; ++i) ASSERT_EQ('a', read.get());
    EXPECT_EQ('b', read.get());  // from a refill
    read.unget('b');
    EXPECT_EQ('b', read.get());
    read.unget('b');
  }
  // The stream goes on where the reader stopped, the handed-back b first.
  EXPECT_EQ('b', in.get());
  EXPECT_EQ('c', in.get());
  EXPECT_EQ(END_OF_INPUT, in.get());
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
  // This process's own memory cannot be read at offset 0.
  TextInput in = open_input("/proc/self/mem");
  ASSERT_TRUE(in.is_open());
  EXPECT_EQ(END_OF_INPUT, in.get());
  EXPECT_EQ(END_OF_INPUT, in.get());
  EXPECT_EQ(EIO, in.error());
}

}  // namespace
}  // namespace tab2fixed
