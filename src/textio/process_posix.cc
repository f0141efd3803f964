// The process on POSIX: its processor affinity, its descriptor limit, and
// signals caught by sigaction() into a lock-free flag.
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "textio/process.h"

namespace tab2fixed {

unsigned processor_count() {
#ifdef __linux__
  // The processors this process may run on, which a container or taskset
  // may make fewer than the machine's.
  cpu_set_t allowed;
  if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
    const int count = CPU_COUNT(&allowed);
    if (count >= 1) return static_cast<unsigned>(count);
  }
#endif
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  return online < 1 ? 1 : static_cast<unsigned>(online);
}

std::size_t open_file_limit() {
  struct rlimit limit;
  if (::getrlimit(RLIMIT_NOFILE, &limit) < 0 || limit.rlim_cur == RLIM_INFINITY) return 1u << 20;
  return static_cast<std::size_t>(limit.rlim_cur);
}

namespace {
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler stores into the flag");
std::atomic<std::atomic<int>*> interrupt_flag{nullptr};
static_assert(std::atomic<std::atomic<int>*>::is_always_lock_free);
extern "C" void note_interrupt(int signal) {
  if (std::atomic<int>* flag = interrupt_flag.load()) flag->store(signal);
}
}  // namespace

int catch_interrupts(std::atomic<int>* caught) {
  interrupt_flag.store(caught);
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = note_interrupt;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    if (::sigaction(signal, &action, nullptr) < 0) return -1;
  }
  return 0;
}

void release_interrupts() {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) ::signal(signal, SIG_DFL);
  interrupt_flag.store(nullptr);
}

void end_by_signal(int signal) {
  std::fflush(nullptr);
  ::signal(signal, SIG_DFL);
  ::raise(signal);
  ::_exit(128 + signal);
}

}  // namespace tab2fixed
