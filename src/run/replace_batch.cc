#include "run/replace_batch.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "run/tree_report.h"
#include "textio/file_system.h"
#include "textio/directory_descriptors.h"
#include "textio/tree_writes.h"

namespace tab2fixed {
namespace {

std::string join(const std::string& folder, const std::string& relative) {
  if (relative.empty()) return folder;
  return (folder.ends_with('/') ? folder : folder + '/') + relative;
}

// Renames the synced conversion of the job's file over the original, if
// the original is still what was read.
void replace_original(TreeJob* job) {
  if (rename_temporary_over(&job->pending, job->name.c_str(), job->status) < 0) {
    if (errno == EAGAIN) return fail(job, quoted(job->shown) + " changed while it was converted: left as it is");
    return fail(job, failure("cannot replace", job->shown, errno));
  }
  job->outcome = Outcome::converted;
  job->note = quoted(job->shown) + ": converted";
}

// A file system of a batch: a folder held open on it to sync it, or the
// error that stopped its opening or its sync.
struct HeldSystem {
  std::uint64_t device;
  int fd;
  int error;
};

}  // namespace

void replace_batch(TreeJob* jobs, std::size_t first, std::size_t end, JobContext& context,
                   const std::atomic<int>& interrupted) {
  std::vector<HeldSystem> systems;
  const bool whole = syncs_whole_file_systems();
  const auto system_of = [&](const TreeJob& job) {
    return std::find_if(systems.begin(), systems.end(),
                        [&](const HeldSystem& held) { return held.device == job.status.identity.device; });
  };
  for (std::size_t i = first; i < end; ++i) {
    TreeJob& job = jobs[i];
    if (job.kind != TreeJob::Kind::convert_in_place || interrupted.load() != 0) continue;
    // The folder that is synced is open before the file is written, so
    // that a failure to store it is reported to the sync.
    if (whole && system_of(job) == systems.end()) {
      const int folder = context.cursor->open(job.root, job.folder);
      const int fd = folder < 0 ? -1 : open_directory_to_sync(folder);
      systems.push_back({job.status.identity.device, fd, fd < 0 ? errno : 0});
    }
    convert_in_place(&job, context);
  }
  for (HeldSystem& held : systems) {
    if (held.fd >= 0) {
      if (sync_file_system(held.fd) < 0) held.error = errno;
      close_file(held.fd);
    }
  }
  for (std::size_t i = first; i < end; ++i) {
    TreeJob& job = jobs[i];
    if (job.pending.named.empty()) continue;
    // The folder was let go since the file was written: it is opened
    // again the same way, through no link.
    job.pending.folder_fd = context.cursor->open(job.root, job.folder);
    if (job.pending.folder_fd < 0) {
      fail(&job, failure("cannot replace", job.shown, errno));
      // Its own random name is removed by path, the one way left.
      job.pending.named = join(join(job.root, job.folder), job.pending.named);
      discard_temporary(&job.pending);
      continue;
    }
    const auto held = system_of(job);
    if (held != systems.end() && held->error != 0 && sync_named_temporary(job.pending) < 0) {
      const int error = errno;
      discard_temporary(&job.pending);
      fail(&job, failure("cannot write", job.shown, error));
      continue;
    }
    replace_original(&job);
  }
}

}  // namespace tab2fixed
