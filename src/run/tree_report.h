// The words and the counts of a tree run: every message says "WHAT 'PATH':
// REASON", every job is counted once, and the counts end a walked run.
#pragma once

#include <map>
#include <string>

#include "run/tree_job.h"
#include "textio/file_system.h"

namespace tab2fixed {

// `path` between single quotes, shown as messages show paths.
std::string quoted(const std::string& path);

// "WHAT 'PATH': REASON", the form of every failure.
std::string failure(const char* what, const std::string& path, int error);

// What a file that is not a regular one is, as messages name it ("a FIFO").
const char* kind_name(FileKind kind);

// Tells what became of each job, on the caller's thread, in plan order.
class TreeReporter {
 public:
  explicit TreeReporter(bool verbose) : verbose_(verbose) {}

  // Counts `job`, prints its message on standard error and its report
  // (of --check, --diff) on standard output, and with --verbose its note
  // on standard output.
  void tell(const TreeJob& job);

  // Prints the counts on standard error ("3 files converted, 0 failed,
  // 1 skipped"), with the copies when `copies` is set.
  void summarize(bool copies) const;

  // True when no file and no folder failed.
  bool all_well() const;

  // True when a job was counted as converted (or, reported, would be).
  bool any_converted() const;

 private:
  bool verbose_;
  std::map<Outcome, long long> counts_;
  long long failed_folders_ = 0;
};

}  // namespace tab2fixed
