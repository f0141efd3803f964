// Threads on POSIX: pthreads with a small stack, and the default mutex and
// condition variable, held in the bytes of Mutex and ConditionVariable.
#include <pthread.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

#include "textio/threads.h"

namespace tab2fixed {

namespace {

void* run_thread(void* thread) {
  const Thread* self = static_cast<const Thread*>(thread);
  self->body(self->argument);
  return nullptr;
}

}  // namespace

int start_thread(void (*body)(void*), void* argument, std::size_t stack_size, Thread* thread) {
  thread->body = body;
  thread->argument = argument;
  pthread_attr_t attributes;
  int error = pthread_attr_init(&attributes);
  if (error == 0) {
    // A small stack: the default reserves megabytes of address space for
    // each thread, which a limit on it (ulimit -v) would soon refuse.
    error = pthread_attr_setstacksize(&attributes, stack_size);
    pthread_t id;
    if (error == 0) error = pthread_create(&id, &attributes, run_thread, thread);
    // pthread_t is an integer on some systems, a pointer on others.
    static_assert(sizeof id <= sizeof thread->handle);
    if (error == 0) std::memcpy(&thread->handle, &id, sizeof id);
    pthread_attr_destroy(&attributes);
  }
  if (error != 0) {
    errno = error;
    return -1;
  }
  return 0;
}

void join_thread(Thread thread) {
  pthread_t id;
  std::memcpy(&id, &thread.handle, sizeof id);
  pthread_join(id, nullptr);
}

namespace {

pthread_mutex_t* mutex_in(unsigned char* state) { return reinterpret_cast<pthread_mutex_t*>(state); }
pthread_cond_t* condition_in(unsigned char* state) { return reinterpret_cast<pthread_cond_t*>(state); }

}  // namespace

// The default kinds ask for no memory and cannot fail to start.
Mutex::Mutex() {
  static_assert(sizeof(pthread_mutex_t) <= sizeof state_ && alignof(pthread_mutex_t) <= 16);
  pthread_mutex_init(mutex_in(state_), nullptr);
}

Mutex::~Mutex() { pthread_mutex_destroy(mutex_in(state_)); }

void Mutex::lock() { pthread_mutex_lock(mutex_in(state_)); }

void Mutex::unlock() { pthread_mutex_unlock(mutex_in(state_)); }

ConditionVariable::ConditionVariable() {
  static_assert(sizeof(pthread_cond_t) <= sizeof state_ && alignof(pthread_cond_t) <= 16);
  pthread_cond_init(condition_in(state_), nullptr);
}

ConditionVariable::~ConditionVariable() { pthread_cond_destroy(condition_in(state_)); }

void ConditionVariable::wait(Mutex& lock) { pthread_cond_wait(condition_in(state_), mutex_in(lock.state_)); }

void ConditionVariable::notify() { pthread_cond_signal(condition_in(state_)); }

}  // namespace tab2fixed
