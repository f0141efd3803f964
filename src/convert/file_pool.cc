#include "convert/file_pool.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace tab2fixed {

unsigned processor_count() {
  const unsigned count = std::thread::hardware_concurrency();
  return count == 0 ? 1 : count;
}

void run_in_order(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& work,
                  const std::function<void(std::size_t)>& finish) {
  if (count == 0) return;
  if (threads < 1) threads = 1;
  if (threads > count) threads = static_cast<unsigned>(count);
  std::atomic<std::size_t> next{0};
  std::mutex finishing;
  std::vector<bool> done(count, false);
  std::size_t finished = 0;
  // Whoever completes the item the order waits for tells it, and every
  // later one already done: no thread waits for another's results.
  auto worker = [&] {
    for (;;) {
      const std::size_t i = next.fetch_add(1);
      if (i >= count) return;
      work(i);
      std::lock_guard<std::mutex> lock(finishing);
      done[i] = true;
      while (finished < count && done[finished]) finish(finished++);
    }
  };
  std::vector<std::thread> pool;
  for (unsigned t = 1; t < threads; ++t) pool.emplace_back(worker);
  worker();
  for (std::thread& thread : pool) thread.join();
}

}  // namespace tab2fixed
