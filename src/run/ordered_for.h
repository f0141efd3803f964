// An ordered parallel-for: runs of items worked on by several threads, each item finished in order.
#pragma once

#include <cstddef>
#include <functional>

namespace tab2fixed {

// Calls work(first, end) for consecutive runs [first, end) of at most
// `chunk` items (at least 1) that together cover [0, count), on up to
// `threads` threads (the caller's among them; at least 1, at most one per
// run), and finish(i) for every i in increasing order on the caller's
// thread, as soon as it sees the runs up to and including i's done;
// returns once every finish() has returned.
void run_in_order(std::size_t count, unsigned threads, std::size_t chunk,
                  const std::function<void(std::size_t first, std::size_t end)>& work,
                  const std::function<void(std::size_t)>& finish);

}  // namespace tab2fixed
