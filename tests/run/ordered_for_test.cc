// The ordered parallel-for: every item worked on once, finished in order.
#include "run/ordered_for.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace tab2fixed {
namespace {

// Each count meets each thread count and chunk, so the rows include no items at all, more threads
// than items, and chunks larger than the count.
TEST(OrderedFor, EveryItemIsWorkedOnceAndFinishedInOrder) {
  for (std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{97}}) {
    for (unsigned threads : {0u, 1u, 3u, 64u}) {
      for (std::size_t chunk : {std::size_t{0}, std::size_t{1}, std::size_t{4}, std::size_t{200}}) {
        SCOPED_TRACE(testing::Message() << count << " items on " << threads << " threads, " << chunk << " at a time");
        // One counter per item, atomic because runs on several threads raise them.
        std::vector<std::atomic<int>> worked(count);
        std::vector<std::size_t> finished;
        run_in_order(
            count, threads, chunk,
            [&](std::size_t first, std::size_t end) {
              // No run is empty, so with a count of 0 the work must not be called at all.
              EXPECT_LT(first, end);
              // A chunk of 0 is held to runs of one item, as a chunk of 1 is.
              EXPECT_LE(end - first, chunk == 0 ? 1 : chunk);
              // Runs that end out of order: the early ones take longest.
              if (first % 5 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
              for (std::size_t i = first; i < end; ++i) ++worked[i];
            },
            [&](std::size_t i) {
              EXPECT_EQ(1, worked[i].load()) << "finished before its work was done: " << i;
              // A plain vector without a lock: this relies on the finishing calls not overlapping.
              finished.push_back(i);
            });
        // Stops here on a wrong size, since the loop below indexes finished up to count.
        ASSERT_EQ(count, finished.size());
        for (std::size_t i = 0; i < count; ++i) {
          EXPECT_EQ(i, finished[i]);
          EXPECT_EQ(1, worked[i].load());
        }
      }
    }
  }
}

}  // namespace
}  // namespace tab2fixed
