#include "run/ordered_for.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#include "textio/threads.h"

namespace tab2fixed {
namespace {

// A worker thread's stack holds the two stream buffers of a conversion, and
// room for what a sanitizer adds to each frame: the size Linux gives a
// thread by default, of which only the pages used take memory.
constexpr std::size_t WORKER_STACK_SIZE = 8 * 1024 * 1024;

// What the threads of one loop share: the next run to take, and which
// runs are done.
struct Shared {
  std::size_t count;
  std::size_t chunk;
  std::size_t runs;
  const std::function<void(std::size_t, std::size_t)>* work;
  std::atomic<std::size_t> next{0};
  std::unique_ptr<std::atomic<bool>[]> done;
};

// Takes the next run and works on it; returns the run, or shared.runs when
// none is left.
std::size_t work_on_next(Shared& shared) {
  const std::size_t run = shared.next.fetch_add(1);
  if (run >= shared.runs) return shared.runs;
  (*shared.work)(run * shared.chunk, std::min(shared.count, (run + 1) * shared.chunk));
  shared.done[run].store(true, std::memory_order_release);
  return run;
}

void work_until_none_left(void* context) {
  Shared& shared = *static_cast<Shared*>(context);
  while (work_on_next(shared) < shared.runs) {
  }
}

}  // namespace

void run_in_order(std::size_t count, unsigned threads, std::size_t chunk,
                  const std::function<void(std::size_t first, std::size_t end)>& work,
                  const std::function<void(std::size_t)>& finish) {
  if (count == 0) return;
  Shared shared;
  shared.count = count;
  shared.chunk = std::max<std::size_t>(chunk, 1);
  shared.runs = (count + shared.chunk - 1) / shared.chunk;
  shared.work = &work;
  shared.done = std::make_unique<std::atomic<bool>[]>(shared.runs);
  threads = static_cast<unsigned>(std::clamp<std::size_t>(threads, 1, shared.runs));
  std::size_t finished = 0;  // runs whose items were finished
  auto tell_done = [&] {
    for (; finished < shared.runs && shared.done[finished].load(std::memory_order_acquire); ++finished) {
      for (std::size_t i = finished * shared.chunk; i < std::min(count, (finished + 1) * shared.chunk); ++i) finish(i);
    }
  };
  // The caller's thread tells what is done after each run it works on, so
  // that results come out as the work goes; the other threads only work.
  // A thread the system will not start only means fewer threads.
  std::vector<Thread> helpers(threads - 1);  // started in place, never moved
  std::size_t started = 0;
  while (started < helpers.size() &&
         start_thread(work_until_none_left, &shared, WORKER_STACK_SIZE, &helpers[started]) == 0) {
    ++started;
  }
  while (work_on_next(shared) < shared.runs) tell_done();
  for (std::size_t i = 0; i < started; ++i) join_thread(helpers[i]);
  tell_done();
}

}  // namespace tab2fixed
