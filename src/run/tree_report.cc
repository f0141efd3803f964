/*
 * Turns finished jobs into lines for the user and into tallies. The free functions build text or
 * mark a job as failed; tell() then prints one job and adds it to the counts. summarize(),
 * any_converted() and all_well() read those counts, so they answer only for jobs already told.
 */
#include "run/tree_report.h"

#include <cstdio>
#include <utility>

#include "cli/messages.h"
#include "run/entry.h"

namespace tab2fixed {

void fail(TreeJob* job, std::string message) {
  job->outcome = Outcome::failed;
  job->message = std::move(message);
}

std::string quoted(const std::string& path) { return std::string("'") + ShownPath(path.c_str()).c_str() + "'"; }

std::string failure(const char* what, const std::string& path, int error) {
  return std::string(what) + " " + quoted(path) + ": " + error_text(error);
}

const char* kind_name(FileKind kind) {
  switch (kind) {
    case FileKind::fifo:
      return "a FIFO";
    case FileKind::character_device:
      return "a character device";
    case FileKind::block_device:
      return "a block device";
    case FileKind::socket:
      return "a socket";
    case FileKind::directory:
      return "a folder";
    default:
      return "not a regular file";
  }
}

void TreeReporter::tell(const TreeJob& job) {
  // An outcome first met here starts at zero; one never met has no entry, so the const readers
  // below take a missing entry as zero.
  ++counts_[job.outcome];
  if (job.failed_folder) ++failed_folders_;
  // The message may hold a percent sign from a path, so it is passed as an argument, not as the
  // format.
  if (!job.message.empty()) complain(PROGRAM, "%s", job.message.c_str());
  if (!job.report.empty()) std::fwrite(job.report.data(), 1, job.report.size(), stdout);
  if (verbose_ && !job.note.empty()) std::fprintf(stdout, "%s\n", job.note.c_str());
}

void TreeReporter::summarize(bool copies) const {
  const auto count = [this](Outcome outcome) {
    const auto found = counts_.find(outcome);
    return found == counts_.end() ? 0LL : found->second;
  };
  const long long converted = count(Outcome::converted);
  std::string copied;
  if (copies) copied = std::to_string(count(Outcome::copied)) + " copied, ";
  // One converted, two copied, none failed and three skipped gives "1 file converted, 2 copied, 0
  // failed, 3 skipped".
  complain(PROGRAM, "%lld file%s converted, %s%lld failed, %lld skipped", converted, converted == 1 ? "" : "s",
           copied.c_str(), count(Outcome::failed), count(Outcome::skipped));
}

bool TreeReporter::any_converted() const {
  const auto converted = counts_.find(Outcome::converted);
  return converted != counts_.end() && converted->second > 0;
}

// A failed folder counts here even when its job's outcome is not failed.
bool TreeReporter::all_well() const {
  const auto failed = counts_.find(Outcome::failed);
  return (failed == counts_.end() || failed->second == 0) && failed_folders_ == 0;
}

}  // namespace tab2fixed
