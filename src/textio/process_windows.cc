// The process on Windows: the processors of the system, the C runtime's
// descriptor limit, no signals to catch, and the command line converted
// from UTF-16.
#include <windows.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <vector>

#include "textio/process.h"
#include "textio/windows_text.h"

namespace tab2fixed {

unsigned processor_count() {
  SYSTEM_INFO information;
  GetSystemInfo(&information);
  return information.dwNumberOfProcessors < 1 ? 1 : information.dwNumberOfProcessors;
}

std::size_t open_file_limit() { return 512; }

int catch_interrupts(std::atomic<int>*) { return windows::not_built(); }

void release_interrupts() {}

void end_by_signal(int signal) { std::_Exit(128 + signal); }

int run_with_utf8_arguments(int argc, wchar_t** argv, int (*run)(int, const char* const*)) {
  std::vector<std::string> arguments;
  for (int i = 0; i < argc; ++i) arguments.push_back(windows::narrow(argv[i]));
  std::vector<const char*> pointers;
  for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
  pointers.push_back(nullptr);
  return run(argc, pointers.data());
}

}  // namespace tab2fixed
