// Threads on Windows: _beginthreadex, and a slim reader/writer lock and a
// condition variable, held in the bytes of Mutex and ConditionVariable.
#include <windows.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <process.h>

#include "textio/threads.h"

namespace tab2fixed {

namespace {

unsigned __stdcall run_thread(void* thread) {
  const Thread* self = static_cast<const Thread*>(thread);
  self->body(self->argument);
  return 0;
}

}  // namespace

int start_thread(void (*body)(void*), void* argument, std::size_t stack_size, Thread* thread) {
  thread->body = body;
  thread->argument = argument;
  // _beginthreadex, unlike CreateThread, sets up the C runtime for the thread.
  const std::uintptr_t handle = _beginthreadex(nullptr, static_cast<unsigned>(stack_size), run_thread, thread,
                                               STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (handle == 0) {
    if (errno == 0) errno = EAGAIN;
    return -1;
  }
  thread->handle = handle;
  return 0;
}

void join_thread(Thread thread) {
  const HANDLE handle = reinterpret_cast<HANDLE>(thread.handle);
  WaitForSingleObject(handle, INFINITE);
  CloseHandle(handle);
}

namespace {

SRWLOCK* lock_in(unsigned char* state) { return reinterpret_cast<SRWLOCK*>(state); }
CONDITION_VARIABLE* condition_in(unsigned char* state) { return reinterpret_cast<CONDITION_VARIABLE*>(state); }

}  // namespace

Mutex::Mutex() {
  static_assert(sizeof(SRWLOCK) <= sizeof state_);
  InitializeSRWLock(lock_in(state_));
}

// A slim lock holds nothing to let go.
Mutex::~Mutex() = default;

void Mutex::lock() { AcquireSRWLockExclusive(lock_in(state_)); }

void Mutex::unlock() { ReleaseSRWLockExclusive(lock_in(state_)); }

ConditionVariable::ConditionVariable() {
  static_assert(sizeof(CONDITION_VARIABLE) <= sizeof state_);
  InitializeConditionVariable(condition_in(state_));
}

ConditionVariable::~ConditionVariable() = default;

void ConditionVariable::wait(Mutex& lock) {
  SleepConditionVariableSRW(condition_in(state_), lock_in(lock.state_), INFINITE, 0);
}

void ConditionVariable::notify() { WakeConditionVariable(condition_in(state_)); }

}  // namespace tab2fixed
