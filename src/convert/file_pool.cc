/*
 * Splits the indices below count into runs of consecutive ones, which threads claim from a shared
 * counter and work on in parallel, while finish gets the indices one at a time in ascending order.
 */
#include "convert/file_pool.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace tab2fixed {

unsigned processor_count() {
  const unsigned count = std::thread::hardware_concurrency();
  // The library returns 0 when it cannot tell.
  return count == 0 ? 1 : count;
}

void run_in_order(std::size_t count, unsigned threads, std::size_t chunk,
                  const std::function<void(std::size_t first, std::size_t end)>& work,
                  const std::function<void(std::size_t)>& finish) {
  if (count == 0) return;
  chunk = std::max<std::size_t>(chunk, 1);
  // Rounded up to keep a short last run: 10 items in chunks of 4 make 3 runs, the last covering 8
  // and 9.
  const std::size_t runs = (count + chunk - 1) / chunk;
  threads = static_cast<unsigned>(std::clamp<std::size_t>(threads, 1, runs));
  std::atomic<std::size_t> next{0};
  std::mutex finishing;
  std::vector<bool> done(runs, false);
  std::size_t finished = 0;  // runs told
  // Whoever completes the run the order waits for tells it, and every
  // later one already done: no thread waits for another's results.
  auto worker = [&] {
    for (;;) {
      const std::size_t run = next.fetch_add(1);
      if (run >= runs) return;
      work(run * chunk, std::min(count, (run + 1) * chunk));
      // Taken only after work, so runs overlap freely; it guards done and finished and keeps
      // finish calls from overlapping.
      std::lock_guard<std::mutex> lock(finishing);
      done[run] = true;
      for (; finished < runs && done[finished]; ++finished) {
        for (std::size_t i = finished * chunk; i < std::min(count, (finished + 1) * chunk); ++i) finish(i);
      }
    }
  };
  std::vector<std::thread> pool;
  // Starts at 1 because the calling thread is a worker too.
  for (unsigned t = 1; t < threads; ++t) pool.emplace_back(worker);
  worker();
  for (std::thread& thread : pool) thread.join();
}

}  // namespace tab2fixed
