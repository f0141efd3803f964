// What the program learns of and asks of its process: the processors and
// descriptors it may use, the signals that would end it, and on Windows
// its command line in UTF-8. Built on every platform, except that
// catch_interrupts() fails with ENOSYS on Windows.
#pragma once

#include <atomic>
#include <cstddef>

namespace tab2fixed {

// The processors this process may run on (fewer than the machine's in a
// container or under taskset), at least 1.
unsigned processor_count();

// The most descriptors this process may hold open at once (its soft
// RLIMIT_NOFILE), or a generous figure where there is no such limit.
std::size_t open_file_limit();

// Makes SIGINT, SIGTERM and SIGHUP set *caught to the signal's number
// instead of ending the process, so that a run can finish the files it has
// begun; returns 0, or -1 with errno set. The flag must be lock-free, so
// that a handler may store into it; release_interrupts() lets it go.
int catch_interrupts(std::atomic<int>* caught);

// Gives SIGINT, SIGTERM and SIGHUP back their default action and forgets
// the flag of catch_interrupts(), before that flag goes.
void release_interrupts();

// Ends the process as the signal `signal` would have ended it.
[[noreturn]] void end_by_signal(int signal);

#ifdef _WIN32
// Runs `run` with the command line as the user typed it, in UTF-8: each of
// the wide-character arguments of wmain() converted; returns its status.
int run_with_utf8_arguments(int argc, wchar_t** argv, int (*run)(int, const char* const*));
#endif

}  // namespace tab2fixed
