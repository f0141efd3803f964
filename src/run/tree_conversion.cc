#include "run/tree_conversion.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <string>

#include "cli/messages.h"
#include "run/entry.h"
#include "run/folder_cursor.h"
#include "run/ordered_for.h"
#include "run/replace_batch.h"
#include "run/tree_jobs.h"
#include "run/tree_plan.h"
#include "run/tree_report.h"
#include "run/tree_survey.h"
#include "textio/directory_descriptors.h"
#include "textio/file_system.h"
#include "textio/process.h"
#include "textio/tree_writes.h"

namespace tab2fixed {
namespace {

// Files replaced in place are synced a batch at a time (see
// replace_batch()): one journal commit serves the batch, and no file of
// it holds a descriptor while it waits.
constexpr std::size_t IN_PLACE_BATCH = 256;
// Files a thread takes at a time into a separate tree.
constexpr std::size_t COPY_RUN = 16;
// Descriptors a thread may hold at once: the file read, the file written,
// the second descriptors of a large file's streams, and the folders held
// for the sync of its batch; and those the process keeps besides (the
// standard streams, what the C library opens).
constexpr std::size_t DESCRIPTORS_PER_THREAD = 8;
constexpr std::size_t DESCRIPTORS_KEPT = 16;

std::string last_part(const std::string& path) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  const std::size_t slash = trimmed.rfind('/');
  return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

// True when `path` is `folder` or lies under it; both canonical.
bool is_within(const std::string& path, const std::string& folder) {
  if (path == folder) return true;
  const std::string prefix = folder.ends_with('/') ? folder : folder + '/';
  return path.starts_with(prefix);
}

// The folders the walk may leave open for the jobs: half the descriptors
// the process may open beyond those it keeps and those of one thread in
// a deep tree; the other half is the threads'. A tree of more folders has
// the rest opened again by the jobs.
std::size_t folders_to_hold() {
  const std::size_t limit = open_file_limit();
  const std::size_t spared = DESCRIPTORS_KEPT + 2 * DESCRIPTORS_PER_THREAD;
  return limit > spared ? (limit - spared) / 2 : 0;
}

// The threads of -j, or a few; never so many that their descriptors
// together, each thread's cursor `deepest` folders deep at most, and the
// `held` folders of the walk could pass the process's limit.
unsigned thread_count(unsigned asked, std::size_t deepest, std::size_t held) {
  std::size_t threads = asked == 0 ? std::min(processor_count(), DEFAULT_TREE_THREADS) : asked;
  const std::size_t limit = open_file_limit();
  const std::size_t kept = DESCRIPTORS_KEPT + held;
  const std::size_t room = limit > kept + DESCRIPTORS_PER_THREAD ? limit - kept : 0;
  threads = std::clamp<std::size_t>(room / (DESCRIPTORS_PER_THREAD + deepest), 1, threads);
  return static_cast<unsigned>(threads);
}

// Refuses a destination inside a source folder, or a source folder
// inside it, before anything is written; then makes it when missing.
bool prepare_destination(const std::string& destination, const std::vector<std::string>& paths) {
  std::string canonical;
  const bool exists = resolve_path(destination.c_str(), &canonical) == 0;
  if (!exists) {
    std::string parent = destination;
    while (parent.size() > 1 && parent.back() == '/') parent.pop_back();
    const std::size_t slash = parent.rfind('/');
    parent = slash == std::string::npos ? "." : slash == 0 ? "/" : parent.substr(0, slash);
    if (resolve_path(parent.c_str(), &canonical) < 0) {
      complain(PROGRAM, "%s", failure("cannot create", destination, errno).c_str());
      return false;
    }
    if (!canonical.ends_with('/')) canonical += '/';
    canonical += last_part(destination);
  }
  bool refused = false;
  for (const std::string& path : paths) {
    FileStatus status;
    std::string source;
    if (status_of_path(path.c_str(), true, &status) < 0 || status.identity.kind != FileKind::directory ||
        resolve_path(path.c_str(), &source) < 0) {
      continue;
    }
    if (is_within(canonical, source) || is_within(source, canonical)) {
      complain(PROGRAM, "%s and %s: the one lies within the other; nothing was written", quoted(destination).c_str(),
               quoted(path).c_str());
      refused = true;
    }
  }
  if (refused) return false;
  if (!exists && make_directory(destination.c_str(), 0777) < 0) {
    complain(PROGRAM, "%s", failure("cannot create", destination, errno).c_str());
    return false;
  }
  FileStatus status;
  if (status_of_path(destination.c_str(), true, &status) < 0 || status.identity.kind != FileKind::directory) {
    complain(PROGRAM, "%s", failure("cannot write into", destination, ENOTDIR).c_str());
    return false;
  }
  return true;
}

// Makes the folders of DEST that the plan needs, in its order, before any
// file is written into them; a job whose folder could not be made fails.
void make_folders(std::vector<TreeJob>& jobs, const std::string& destination) {
  FolderCursor cursor;
  for (TreeJob& job : jobs) {
    const TreeJob* parent = job.folder_job == TreeJob::NO_JOB ? nullptr : &jobs[job.folder_job];
    if (job.kind == TreeJob::Kind::make_directory) {
      make_directory(&job, parent, cursor, destination);
    } else if (parent != nullptr && parent->error != 0 && job.outcome != Outcome::failed) {
      job.kind = TreeJob::Kind::say;
      job.note.clear();
      fail(&job, failure("cannot create", job.destinations[0], parent->error));
    }
  }
}

// The folders made take the modes and times of theirs in the source once
// all they hold is written, the deepest first; each is opened from
// `destination` down, through no link, and set by its own descriptor.
void finish_folders(const std::vector<TreeJob>& jobs, const std::string& destination, TreeReporter& reporter) {
  FolderCursor cursor;
  for (auto job = jobs.rbegin(); job != jobs.rend(); ++job) {
    if (job->kind != TreeJob::Kind::make_directory || job->error != 0 || !job->status_known) continue;
    const std::string& path = job->destinations[0];
    std::string name;
    const int parent = open_destination_folder(cursor, destination, path, &name);
    const int folder = parent < 0 ? -1 : open_directory_in(parent, name.c_str());
    const int set = folder < 0 ? -1 : set_directory_mode_and_times(folder, job->status.mode, job->status.accessed,
                                                                   job->status.modified);
    const int error = errno;
    if (folder >= 0) close_file(folder);
    if (set < 0) {
      errno = error;
      TreeJob failed;
      fail(&failed, failure("cannot set the mode and times of", path, errno));
      reporter.tell(failed);
    }
  }
}

}  // namespace

TreeResult convert_tree(const TreeOptions& options, const std::vector<std::string>& paths) {
  const bool to_folder = options.mode == TreeOptions::Mode::to_folder;
  const bool report_only = options.mode == TreeOptions::Mode::check || options.mode == TreeOptions::Mode::diff;
  if (!report_only && !tree_writes_supported()) {
    complain(PROGRAM, "--in-place and --to are not available on this system");
    return {FAILURE_STATUS, 0};
  }
  if (to_folder && !prepare_destination(options.destination, paths)) return {FAILURE_STATUS, 0};
  PlanOptions plan_options;
  plan_options.to_folder = to_folder;
  plan_options.report_only = report_only;
  plan_options.destination = options.destination;
  plan_options.copy_others = options.copy_others;
  plan_options.follow_links = options.follow_links;
  plan_options.suffixes = options.suffixes;
  // The folders the walk opened are used by the jobs, held until the run ends.
  HeldFolders held(folders_to_hold());
  const Survey survey = survey_tree(paths, options.suffixes, to_folder ? &options.destination : nullptr, &held);
  std::vector<TreeJob> jobs = plan_tree(survey, plan_options);
  if (to_folder) make_folders(jobs, options.destination);
  // Under --to a thread holds its cursor in DEST as well, and for a hard
  // link a second one there while the first is open.
  std::size_t deepest = 1, deepest_destination = 0;
  for (const TreeJob& job : jobs) {
    deepest = std::max(deepest, FolderCursor::depth(job.folder));
    for (const std::string& path : job.destinations) {
      if (!to_folder || path.size() < options.destination.size()) continue;
      deepest_destination = std::max(deepest_destination, FolderCursor::depth(path.substr(options.destination.size())));
    }
  }
  deepest += 2 * deepest_destination;

  // Ctrl-C lets the files begun be finished, so that none is left behind
  // under a pending name; the rest are not begun.
  std::atomic<int> interrupted{0};
  catch_interrupts(&interrupted);
  if (!report_only) creation_mask();  // learnt before any thread makes a file
  const unsigned threads = thread_count(options.threads, deepest, held.size());
  std::size_t batch = COPY_RUN;
  if (!to_folder && !report_only) batch = std::clamp<std::size_t>((jobs.size() + threads - 1) / threads, 1, IN_PLACE_BATCH);
  std::atomic<bool> attributes_refused{false};
  TreeReporter reporter(options.verbose);
  run_in_order(
      jobs.size(), threads, batch,
      [&](std::size_t first, std::size_t end) {
        FolderCursor cursor(&held);
        FolderCursor destination_cursor;
        JobContext context;
        context.conversion = &options.conversion;
        context.line_end = options.line_end;
        context.keep_date = options.keep_date;
        context.copy_others = options.copy_others;
        context.diff = options.mode == TreeOptions::Mode::diff;
        context.attributes_refused = &attributes_refused;
        context.cursor = &cursor;
        context.destination = &options.destination;
        context.destination_cursor = &destination_cursor;
        if (!to_folder && !report_only) return replace_batch(jobs.data(), first, end, context, interrupted);
        for (std::size_t i = first; i < end && interrupted.load() == 0; ++i) perform(&jobs[i], context);
      },
      [&](std::size_t i) { reporter.tell(jobs[i]); });
  release_interrupts();
  if (to_folder) finish_folders(jobs, options.destination, reporter);
  if (interrupted.load() != 0) complain(PROGRAM, "interrupted: the files not yet begun were left as they are");
  if ((survey.walked && !report_only) || interrupted.load() != 0) reporter.summarize(options.copy_others);
  if (!reporter.all_well()) return {FAILURE_STATUS, interrupted.load()};
  return {report_only && reporter.any_converted() ? 1 : 0, interrupted.load()};
}

}  // namespace tab2fixed
