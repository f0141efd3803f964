/*
 * Checks next_tab_stop against a table of columns, shifts and the stops expected for them.
 */
#include "convert/tab_stop.h"

#include <gtest/gtest.h>

namespace tab2fixed {
namespace {

TEST(NextTabStop, FirstStopRightOfTheShiftedColumn) {
  struct Case {
    std::int64_t column, tab_shift, stop;
  };
  // Stops stand at 1, 9, 17 and so on. Column 47 with shift 2 gives 49, itself a stop, so the
  // answer is the next one, 57.
  const Case cases[] = {
      {1, 0, 9},   {8, 0, 9},   {9, 0, 17},  {40, 0, 41},  {47, 0, 49},  {48, 0, 49},
      {1, 2, 9},   {8, 2, 17},  {9, 2, 17},  {40, 2, 49},  {47, 2, 57},  {48, 2, 57},
      {1, 3, 9},   {8, 3, 17},  {9, 3, 17},  {40, 3, 49},  {47, 3, 57},  {48, 3, 57},
      {1, 10, 17}, {8, 10, 25}, {9, 10, 25}, {40, 10, 57}, {47, 10, 65}, {48, 10, 65},
      // Far past what a 16-bit column could hold.
      {40007, 2, 40017},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.stop, next_tab_stop(c.column, c.tab_shift)) << "column " << c.column << " shift " << c.tab_shift;
  }
}

}  // namespace
}  // namespace tab2fixed
