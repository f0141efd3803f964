/*
 * Checks how a path is made fit for a message: control bytes become backslash escapes, and the
 * text is cut to a fixed buffer.
 */
#include "cli/shown_path.h"

#include <gtest/gtest.h>

#include <string>

namespace tab2fixed {
namespace {

std::string shown(const std::string& path) {
  char text[SHOWN_PATH_SIZE];
  // Returning a std::string copies the text before the local buffer goes away.
  return shown_path(path.c_str(), text);
}

TEST(ShownPath, EscapesControlBytesOnly) {
  const struct {
    const char* name;
    std::string path;
    std::string expected;
  } cases[] = {
      {"plain", "src/solver.for", "src/solver.for"},
      {"line_end_and_tab", "a\nb\tc\rd", "a\\nb\\tc\\rd"},
      {"escape_sequence", "\033[31mred", "\\033[31mred"},
      {"delete_and_nul_neighbours", "\x7F\x01\x1F", "\\177\\001\\037"},
      {"backslash_and_high_bytes_stand", "a\\b\xC3\xA9", "a\\b\xC3\xA9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, shown(c.path));
  }
}

TEST(ShownPath, CutsAPathTooLongForAMessage) {
  // Each LF becomes two characters, so the escapes need twice the buffer, and an odd length would
  // mean a backslash without its "n".
  const std::string escapes(SHOWN_PATH_SIZE, '\n');
  const std::string text = shown(escapes);
  EXPECT_LT(text.size(), SHOWN_PATH_SIZE);
  EXPECT_EQ(0u, text.size() % 2) << "an escape was cut in half";
}

}  // namespace
}  // namespace tab2fixed
