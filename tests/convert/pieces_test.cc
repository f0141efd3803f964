#include "convert/pieces.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <random>
#include <string>

#include "fuzz/conversion_properties.h"
#include "support/test_files.h"

namespace tab2fixed::testing {
namespace {

// Pieces from a single byte up, where every line is cut across several
// blocks, to a few lines a piece and many lines a piece.
constexpr std::size_t PIECE_SIZES[] = {1, 2, 3, 5, 16, 64, 1000, 64 * 1024};
constexpr unsigned THREAD_COUNTS[] = {1, 2, 3, 8};

PieceSettings settings(unsigned threads, std::size_t piece_size, std::size_t stream_capacity = TEXT_BUFFER_SIZE) {
  return PieceSettings{.threads = threads, .piece_size = piece_size, .stream_capacity = stream_capacity};
}

// The line ends and line lengths a run can be given: each piece must
// honour them as the whole conversion does.
struct Output {
  const char* name;
  LineEnd line_end;
  std::int64_t line_length;
};
const Output OUTPUTS[] = {
    {"CR LF, the default line length", LineEnd::crlf, layout::DEFAULT_LINE_LENGTH},
    {"LF alone", LineEnd::lf, layout::DEFAULT_LINE_LENGTH},
    {"a line length of 132", LineEnd::crlf, 132},
    {"no line length, LF alone", LineEnd::lf, layout::NO_LINE_LENGTH},
};

std::string convert_in_one(std::string_view input, const Output& output) {
  return convert_in_memory(input, TEXT_BUFFER_SIZE, output.line_end, output.line_length);
}

// Every thread count at every piece size on `input`, with `output`: the
// output is the single-thread output.
void expect_same_in_pieces(std::string_view input, const Output& output, std::size_t first_read) {
  const std::string expected = convert_in_one(input, output);
  for (unsigned threads : THREAD_COUNTS) {
    for (std::size_t piece_size : PIECE_SIZES) {
      ASSERT_EQ(expected, convert_in_memory_in_pieces(input, settings(threads, piece_size), output.line_end,
                                                      output.line_length, first_read))
          << threads << " threads, pieces of " << piece_size << " bytes, " << output.name;
    }
  }
}

// The seeded property inputs: each at one of the combinations in turn, so
// that every combination meets hundreds of them; streams of 3 bytes for
// one input in four, so that a piece's flushes meet every block edge too.
// Every other input is made of statement lines near the line length, which
// the fit rule reads ahead in.
TEST(ConvertInPieces, EqualsOneThreadOnSeededRandomInputs) {
  std::mt19937 random(20261220);
  const std::size_t combinations = std::size(THREAD_COUNTS) * std::size(PIECE_SIZES);
  for (std::size_t i = 0; i < 4000; ++i) {
    const Output& next_output = OUTPUTS[(i / 5) % std::size(OUTPUTS)];
    const std::string input = i % 2 == 0 ? random_input(random) : random_deep_lines(random, next_output.line_length);
    const unsigned threads = THREAD_COUNTS[i % std::size(THREAD_COUNTS)];
    const std::size_t piece_size = PIECE_SIZES[(i / std::size(THREAD_COUNTS)) % std::size(PIECE_SIZES)];
    const std::size_t capacity = (i / combinations) % 4 == 0 ? 3 : TEXT_BUFFER_SIZE;
    const std::size_t first_read = i % 3 == 0 ? 0 : 7;
    const Output& output = OUTPUTS[(i / 5) % std::size(OUTPUTS)];
    ASSERT_EQ(convert_in_one(input, output), convert_in_memory_in_pieces(input, settings(threads, piece_size, capacity),
                                                                          output.line_end, output.line_length, first_read))
        << "input " << i << ", " << threads << " threads, pieces of " << piece_size << " bytes, streams of "
        << capacity << ", " << output.name << ": " << ::testing::PrintToString(input);
  }
}

// The whole table on the fuzzer's seed corpus and its regressions, each
// file with one of the outputs in turn.
TEST(ConvertInPieces, EqualsOneThreadOnTheCorpusAndTheRegressions) {
  const std::vector<std::string> paths = fuzz_inputs(TAB2FIXED_FUZZ_DIR);
  for (std::size_t i = 0; i < paths.size(); ++i) {
    SCOPED_TRACE(paths[i]);
    const Output& output = OUTPUTS[i % std::size(OUTPUTS)];
    expect_same_in_pieces(read_file(paths[i]), output, TEXT_BUFFER_SIZE);
    expect_same_in_pieces(read_file(paths[i]), output, 0);
  }
  EXPECT_GT(paths.size(), 0u) << "the seed corpus is missing";
}

// Statement lines of every kind, `count` of them, as a DOS file holds them.
std::string lines(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += std::to_string(i) + "\tX = Y + 1\t! note\r\n\t1\tZ = 2\r\nC\tcomment\r\n\f\tA(I)\t= B ! b\r\n#if X\r\n\r\n";
  }
  return text;
}

// Where the cuts fall: without a first read, blocks start at multiples of
// the piece size, so each case puts its byte at a block edge.
TEST(ConvertInPieces, EqualsOneThreadWhereTheCutsMatter) {
  constexpr std::size_t PIECE = 64;
  const std::string body = lines(40);
  // A line whose CR ends a block and whose LF starts the next, with a SPACE
  // before the CR, which the body decides only with what follows it.
  std::string cr_lf_across = body.substr(0, body.find("\r\n", 4 * PIECE) + 2);
  std::string padded = "10\tX = Y";
  padded.resize(5 * PIECE - 1 - cr_lf_across.size(), ' ');
  cr_lf_across += padded + "\r\n" + body;
  ASSERT_EQ("\r\n", cr_lf_across.substr(5 * PIECE - 1, 2));
  std::string long_line = body.substr(0, 300) + "\tQ = 1";
  for (int i = 0; i < 90; ++i) long_line += i % 7 == 0 ? "\t! c" : " + A(I)\t";
  long_line += "\r\n" + body.substr(300);
  std::string one_piece = "\tX = 1 ! c";
  one_piece.resize(PIECE - 2, 'Y');
  one_piece += "\r\n";
  struct Case {
    const char* name;
    std::string input;
  } cases[] = {
      {"sub_in_the_first_piece", body.substr(0, 20) + "\x1A" + body},
      {"sub_in_a_middle_piece", body.substr(0, 10 * PIECE + 7) + "\x1A" + body},
      {"sub_at_a_block_edge", body.substr(0, 10 * PIECE) + "\x1A" + body},
      {"sub_in_the_last_piece", body + "\tEND\x1A" + body},
      {"cr_lf_across_a_block_edge", cr_lf_across},
      {"line_longer_than_several_pieces", long_line},
      {"line_without_end_longer_than_several_pieces", body + long_line.substr(300, 900)},
      {"exactly_one_piece", one_piece},
      {"exactly_one_piece_without_line_end", std::string(PIECE, 'X')},
      {"lf_at_every_block_edge", std::string(4 * PIECE, '\n')},
      {"cr_at_every_block_edge", std::string(4 * PIECE, '\r') + body},
      {"empty", ""},
      {"nul_padding_at_the_end", body + std::string(3 * PIECE, '\0')},
      {"nul_padding_after_a_block_edge", body.substr(0, 8 * PIECE) + std::string(2 * PIECE, '\0')},
      {"nuls_that_are_text", body + std::string(2 * PIECE + 3, '\0') + "\tX = 1\r\n"},
      {"nuls_before_a_sub", body + std::string(PIECE - 5, '\0') + "\x1A" + body},
      {"nuls_at_the_start", std::string(PIECE + 9, '\0') + body},
      {"only_nuls", std::string(2 * PIECE, '\0')},
      {"nuls_then_crs_then_lf", body + std::string(PIECE, '\0') + "\r\r\n" + std::string(PIECE, '\0')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const Output& output : OUTPUTS) {
      const std::string expected = convert_in_one(c.input, output);
      for (unsigned threads : THREAD_COUNTS) {
        for (std::size_t piece_size : {PIECE, PIECE / 2, std::size_t{1}}) {
          // A first read of 64 bytes may leave NULs at its end held by the
          // program's stream, to be handed on with the rest; with the
          // first output only, which is enough for the streams.
          for (std::size_t first_read : {std::size_t{0}, &output == OUTPUTS ? PIECE : std::size_t{0}}) {
            ASSERT_EQ(expected, convert_in_memory_in_pieces(c.input, settings(threads, piece_size), output.line_end,
                                                            output.line_length, first_read))
                << threads << " threads, pieces of " << piece_size << " bytes, first read " << first_read << ", "
                << output.name;
          }
        }
      }
    }
  }
}

// Many more pieces than the run keeps in flight, blocks and slots reused
// many times over, with the default streams.
TEST(ConvertInPieces, EqualsOneThreadOnALargeText) {
  const std::string input = lines(3000);
  const std::string expected = convert_in_memory(input);
  for (unsigned threads : THREAD_COUNTS) {
    for (std::size_t piece_size : {std::size_t{100}, std::size_t{4096}}) {
      ASSERT_EQ(expected, convert_in_memory_in_pieces(input, settings(threads, piece_size)))
          << threads << " threads, pieces of " << piece_size << " bytes";
    }
  }
}

// A device that refuses every write: the run ends, every thread with it,
// and the output's close reports the failure.
TEST(ConvertInPieces, EndsAtAFailedWrite) {
  if (!full_device_present()) GTEST_SKIP() << "/dev/full is not a character device here";
  TempDir dir;
  write_file(dir.path("in"), lines(3000));
  for (unsigned threads : THREAD_COUNTS) {
    TextInput in = open_input(dir.path("in").c_str());
    TextOutput out = create_output("/dev/full");
    ASSERT_TRUE(convert_in_pieces(in, out, {}, settings(threads, 1000)));
    EXPECT_EQ(0, in.error());
    EXPECT_EQ(-1, out.close());
    EXPECT_EQ(ENOSPC, out.error());
  }
}

TEST(ConvertInPieces, OnlyLargeRegularFiles) {
  EXPECT_TRUE(converts_in_pieces({.kind = FileKind::regular, .size = LEAST_INPUT_IN_PIECES}));
  EXPECT_FALSE(converts_in_pieces({.kind = FileKind::regular, .size = LEAST_INPUT_IN_PIECES - 1}));
  EXPECT_FALSE(converts_in_pieces({.kind = FileKind::fifo}));
  EXPECT_FALSE(converts_in_pieces({.kind = FileKind::character_device}));
  EXPECT_GE(default_thread_count(), 1u);
  EXPECT_LE(default_thread_count(), MOST_USEFUL_THREADS);
}

}  // namespace
}  // namespace tab2fixed::testing
