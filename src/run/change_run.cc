/*
 * Lists the files first, then hands the list to run_in_order() with two callbacks: one reads and
 * compares a range of files, the other prints the outcome of one file and releases it. Each file
 * has its own job, which carries the result or the errno from the first callback to the second.
 * Failures met while walking folders are reported during listing, before a file is read.
 */
#include "run/change_run.h"

#include <cerrno>
#include <cstdio>

#include "cli/messages.h"
#include "run/change_report.h"
#include "run/entry.h"
#include "run/ordered_for.h"
#include "textio/file_system.h"

namespace tab2fixed {
namespace {

// Files read and converted at a time by one thread.
constexpr std::size_t FILES_AT_A_TIME = 4;

// Reads the whole file at `path` into *bytes; returns 0, or the errno.
int read_whole(const std::string& path, std::string* bytes) {
  bool inherited = false;
  const int fd = open_for_reading(path.c_str(), &inherited);
  if (fd < 0) return errno;
  char block[64 * 1024];
  int error = 0;
  while (true) {
    const std::ptrdiff_t got = read_file(fd, block, sizeof block);
    // errno is saved here because close_file() below may change it.
    if (got < 0) error = errno;
    if (got <= 0) break;
    bytes->append(block, static_cast<std::size_t>(got));
  }
  close_file(fd);
  return error;
}

// One file of the run, and what became of it.
struct ChangeJob {
  std::string path;
  int error = 0;
  ChangeReport report;
};

}  // namespace

int report_changes(const ChangeRunOptions& options, const std::vector<std::string>& paths) {
  int status = 0;
  std::vector<ChangeJob> jobs;
  for (const std::string& path : paths) {
    if (!is_folder(path.c_str())) {
      // A path that is no folder is taken whatever its suffix; if it does not exist, reading it
      // fails later and is reported then.
      jobs.emplace_back().path = path;
      continue;
    }
    walk_tree(
        path, options.suffixes,
        [&](const TreeEntry& entry) {
          if (entry.chosen) jobs.emplace_back().path = entry.path;
        },
        [&](const std::string& failed, int error) {
          complain_about(PROGRAM, "cannot read", failed.c_str(), error);
          status = FAILURE_STATUS;
        });
  }
  const unsigned threads = options.threads == 0 ? processor_count() : options.threads;
  run_in_order(
      jobs.size(), threads, FILES_AT_A_TIME,
      [&](std::size_t first, std::size_t end) {
        for (std::size_t i = first; i < end; ++i) {
          // The list no longer grows at this point, so references into it stay valid.
          ChangeJob& job = jobs[i];
          std::string bytes;
          job.error = read_whole(job.path, &bytes);
          if (job.error == 0) job.report = report_change(job.path, bytes, options.conversion, options.line_end, options.diff);
        }
      },
      [&](std::size_t i) {
        ChangeJob& job = jobs[i];
        if (job.error != 0) {
          complain_about(PROGRAM, "cannot read", job.path.c_str(), job.error);
          status = FAILURE_STATUS;
        } else if (job.report.differs) {
          // Only a status of 0 becomes 1, so a failure already recorded is not lowered by a later
          // file that differs.
          if (status == 0) status = 1;
          const std::string& text = options.diff ? job.report.diff : job.path + "\n";
          std::fwrite(text.data(), 1, text.size(), stdout);
        }
        job = ChangeJob{};  // its diff is printed: free it
      });
  return status;
}

}  // namespace tab2fixed
