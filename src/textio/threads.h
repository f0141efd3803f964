// The program's threads, and the mutex and condition variable they share:
// the platform's own, which allocate nothing on the heap. Built on every
// platform.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tab2fixed {

// A thread started by start_thread(), to be joined once: what it runs, and
// the system's handle of it.
struct Thread {
  void (*body)(void*) = nullptr;
  void* argument = nullptr;
  std::uintptr_t handle = 0;
};

// Starts `body(argument)` on a new thread with a stack of `stack_size`
// bytes, held in *thread, which must stay where it is until joined;
// returns 0, or -1 with errno set when the system cannot start one (too
// many threads, no memory). Nothing is allocated on the heap, by this or
// for the thread.
int start_thread(void (*body)(void*), void* argument, std::size_t stack_size, Thread* thread);

// Waits for `thread` to end and lets its resources go.
void join_thread(Thread thread);

// A mutex: the platform's own, which allocates nothing and cannot fail to
// be made.
class Mutex {
 public:
  Mutex();
  ~Mutex();
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  // Locks the mutex, waiting while another thread holds it.
  void lock();
  // Unlocks the mutex; only by the thread that holds it.
  void unlock();

 private:
  friend class ConditionVariable;
  alignas(16) unsigned char state_[64];
};

// A condition variable, waited on by threads that hold a Mutex.
class ConditionVariable {
 public:
  ConditionVariable();
  ~ConditionVariable();
  ConditionVariable(const ConditionVariable&) = delete;
  ConditionVariable& operator=(const ConditionVariable&) = delete;

  // Unlocks `lock`, which the caller holds, waits until notified (or, now
  // and then, spuriously: the caller tests again), and locks `lock` again.
  void wait(Mutex& lock);
  // Wakes one waiting thread, if any waits.
  void notify();

 private:
  alignas(16) unsigned char state_[64];
};

}  // namespace tab2fixed
