#include "run/tree_conversion.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <string_view>
#include <tuple>
#include <utility>

#include "cli/messages.h"
#include "convert/converter.h"
#include "run/entry.h"
#include "run/file_conversion.h"
#include "run/ordered_for.h"
#include "run/tree_plan.h"
#include "textio/characters.h"
#include "textio/file_system.h"
#include "textio/folder_descriptors.h"
#include "textio/text_input.h"
#include "textio/text_output.h"

namespace tab2fixed {
namespace {

// What became of one file, as the counts tell it.
enum class Outcome { none, converted, copied, skipped, failed };

// One thing to do, planned by the walk and done by the pool.
struct Job {
  enum class Kind { told, convert_in_place, convert_copy, copy_file, copy_link };
  Kind kind = Kind::told;
  std::string shown;                      // the path the messages name
  std::string source;                     // the file read
  // Where the file read lies: the folder `folder` (a relative path, empty
  // for `root` itself) under `root`, a path opened as given; below it no
  // link is followed.
  std::string root;
  std::string folder;
  std::string name;
  std::vector<std::string> destinations;  // the first is written; the others become hard links to it
  std::string link_text;                  // of a symbolic link copied as it stands
  FileStatus status;                      // of the source, a link itself not followed
  Outcome outcome = Outcome::none;
  std::string message;  // a failure, for standard error
  std::string note;     // what was done, for --verbose
  PendingFile pending;  // written whole, to be synced and named
  bool failed_folder = false;  // a folder of DEST that could not be made: no file of the counts
};

// What a file that is not a regular one is, as messages name it.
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

// Files replaced in place are synced a batch at a time: a thread writes
// every file of its batch, asks the device to begin storing each, gives it
// a random name beside its original and closes it; then one sync of each
// file system stores the whole batch, and only then are the files renamed
// over their originals. One journal commit serves the batch, and no file
// of it holds a descriptor while it waits. A rename between two syncs
// would make the journal commit again for the next.
constexpr std::size_t IN_PLACE_BATCH = 256;
// Files a thread takes at a time into a separate tree.
constexpr std::size_t COPY_RUN = 16;
// Threads for a tree unless -j says: beyond a few, threads mostly wait
// for the locks of the directories they rename in.
constexpr unsigned DEFAULT_TREE_THREADS = 4;
// Descriptors a thread may hold at once: the file read, the file written,
// the second descriptors of a large file's streams, and the folders held
// for the sync of its batch; and those the process keeps besides (the
// standard streams, what the C library opens).
constexpr std::size_t DESCRIPTORS_PER_THREAD = 8;
constexpr std::size_t DESCRIPTORS_KEPT = 16;

std::string quoted(const std::string& path) { return std::string("'") + ShownPath(path.c_str()).c_str() + "'"; }

// "WHAT 'PATH': REASON", the form of every failure.
std::string failure(const char* what, const std::string& path, int error) {
  return std::string(what) + " " + quoted(path) + ": " + error_text(error);
}

void fail(Job* job, std::string message) {
  job->outcome = Outcome::failed;
  job->message = std::move(message);
}

std::string parent_of(const std::string& relative) {
  const std::size_t slash = relative.rfind('/');
  return slash == std::string::npos ? std::string() : relative.substr(0, slash);
}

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

// Copies the bytes of `from` into `to` as they stand; returns 0, or -1 with
// *read_error or *write_error set.
int copy_bytes(int from, int to, int* read_error, int* write_error) {
  char8_t block[64 * 1024];
  for (;;) {
    const std::ptrdiff_t got = read_file(from, block, sizeof block);
    if (got < 0) {
      *read_error = errno;
      return -1;
    }
    if (got == 0) return 0;
    for (std::ptrdiff_t done = 0; done < got;) {
      const std::ptrdiff_t stored = write_file(to, block + done, static_cast<std::size_t>(got - done));
      if (stored <= 0) {
        *write_error = stored < 0 ? errno : ENOSPC;
        return -1;
      }
      done += stored;
    }
  }
}

// The folder a thread works in, held by descriptor together with the
// folders it lies in under its root, so that the files of one folder, and
// of the next beside it, cost no new walk down from the root. Each folder
// below the root is opened relative to its parent and never through a link.
class FolderCursor {
 public:
  FolderCursor() = default;
  ~FolderCursor() { close_from(0); }
  FolderCursor(const FolderCursor&) = delete;
  FolderCursor& operator=(const FolderCursor&) = delete;

  // A descriptor of the folder `relative` under `root`, held until the
  // next call or the cursor's end; or -1 with errno set.
  int open(const std::string& root, const std::string& relative) {
    if (root != root_ || held_.empty()) {
      close_from(0);
      root_ = root;
      const int fd = open_folder_path(root.c_str());
      if (fd < 0) return -1;
      held_.push_back({std::string(), fd});
      known_ = false;
    }
    std::vector<std::string> parts;
    for (std::size_t start = 0; start < relative.size();) {
      std::size_t slash = relative.find('/', start);
      if (slash == std::string::npos) slash = relative.size();
      if (slash > start) parts.push_back(relative.substr(start, slash - start));
      start = slash + 1;
    }
    std::size_t same = 0;
    while (same < parts.size() && same + 1 < held_.size() && held_[same + 1].name == parts[same]) ++same;
    close_from(same + 1);
    for (std::size_t i = same; i < parts.size(); ++i) {
      const int fd = open_folder_in(held_.back().fd, parts[i].c_str());
      if (fd < 0) {
        const int error = errno;
        close_from(i + 1);
        errno = error;
        return -1;
      }
      held_.push_back({parts[i], fd});
      known_ = false;
    }
    return held_.back().fd;
  }

  // The status of the folder open() returned last, learnt once; or
  // nullptr with errno set.
  const FileStatus* status() {
    if (!known_ && status_of(held_.back().fd, &status_) < 0) return nullptr;
    known_ = true;
    return &status_;
  }

  // The depth of folders a cursor holds at most for `relative`: the root and each part.
  static std::size_t depth(const std::string& relative) {
    return 1 + static_cast<std::size_t>(std::count(relative.begin(), relative.end(), '/')) + (relative.empty() ? 0 : 1);
  }

 private:
  struct Held {
    std::string name;
    int fd;
  };
  void close_from(std::size_t level) {
    while (held_.size() > level) {
      close_file(held_.back().fd);
      held_.pop_back();
      known_ = false;
    }
    if (level == 0) root_.clear();
  }
  std::string root_;
  std::vector<Held> held_;  // the root, then each folder below it
  FileStatus status_;       // of the folder last returned, when known_
  bool known_ = false;
};

class TreeRun {
 public:
  explicit TreeRun(const TreeOptions& options) : options_(options) {}

  TreeResult run(const std::vector<std::string>& paths) {
    if (!tree_writes_supported()) {
      complain(PROGRAM, "--in-place and --to are not available on this system");
      return {FAILURE_STATUS, 0};
    }
    if (options_.mode == TreeOptions::Mode::to_folder && !prepare_destination(paths)) return {FAILURE_STATUS, 0};
    for (const std::string& path : paths) plan_argument(path);
    for (const Job& job : jobs_) deepest_ = std::max(deepest_, FolderCursor::depth(job.folder));
    // Ctrl-C lets the files begun be finished, so that none is left behind
    // under a pending name; the rest are not begun.
    catch_interrupts(&interrupted_);
    creation_mask();  // learnt before any thread makes a file
    const unsigned threads = thread_count();
    std::size_t batch = COPY_RUN;
    if (!to_folder()) batch = std::clamp<std::size_t>((jobs_.size() + threads - 1) / threads, 1, IN_PLACE_BATCH);
    run_in_order(
        jobs_.size(), threads, batch,
        [this](std::size_t first, std::size_t end) {
          if (to_folder()) {
            FolderCursor cursor;
            cursor_ = &cursor;
            for (std::size_t i = first; i < end; ++i) perform(&jobs_[i]);
          } else {
            replace_batch(first, end);
          }
        },
        [this](std::size_t i) { tell(jobs_[i]); });
    release_interrupts();
    finish_folders();
    if (interrupted_ != 0) complain(PROGRAM, "interrupted: the files not yet begun were left as they are");
    if (walked_ || interrupted_ != 0) {
      const long long converted = counts_[Outcome::converted];
      std::string copied;
      if (options_.copy_others) copied = std::to_string(counts_[Outcome::copied]) + " copied, ";
      complain(PROGRAM, "%lld file%s converted, %s%lld failed, %lld skipped", converted, converted == 1 ? "" : "s",
               copied.c_str(), counts_[Outcome::failed], counts_[Outcome::skipped]);
    }
    return {counts_[Outcome::failed] == 0 && failed_folders_ == 0 ? 0 : FAILURE_STATUS, interrupted_.load()};
  }

 private:
  bool to_folder() const { return options_.mode == TreeOptions::Mode::to_folder; }

  // The threads of -j, or a few; never so many that their descriptors
  // together could pass the process's limit.
  unsigned thread_count() const {
    std::size_t threads = options_.threads == 0 ? std::min(processor_count(), DEFAULT_TREE_THREADS) : options_.threads;
    const std::size_t limit = open_file_limit();
    const std::size_t room = limit > DESCRIPTORS_KEPT + DESCRIPTORS_PER_THREAD ? limit - DESCRIPTORS_KEPT : 0;
    threads = std::clamp<std::size_t>(room / (DESCRIPTORS_PER_THREAD + deepest_), 1, threads);
    return static_cast<unsigned>(threads);
  }

  // Refuses a destination inside a source folder, or a source folder
  // inside it, before anything is written; then makes it when missing.
  bool prepare_destination(const std::vector<std::string>& paths) {
    const std::string& destination = options_.destination;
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
      roots_[path] = source;
    }
    if (refused) return false;
    if (!exists && make_folder(destination.c_str(), 0777) < 0) {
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

  void plan_argument(const std::string& path) {
    FileStatus followed;
    if (status_of_path(path.c_str(), true, &followed) == 0 && followed.identity.kind == FileKind::directory) {
      plan_folder(path);
      return;
    }
    TreeEntry entry;
    entry.path = path;
    entry.relative = last_part(path);
    if (status_of_path(path.c_str(), false, &entry.status) < 0) {
      Job job;
      fail(&job, failure("cannot open", path, errno));
      jobs_.push_back(std::move(job));
      return;
    }
    entry.dangling =
        entry.status.identity.kind == FileKind::symbolic_link && status_of_path(path.c_str(), true, &followed) < 0;
    entry.named_error = entry.dangling ? errno : 0;
    entry.named_kind = entry.dangling ? FileKind::other : followed.identity.kind;
    entry.chosen = true;
    current_root_.clear();
    plan_file(entry, true);
  }

  void plan_folder(const std::string& root) {
    walked_ = true;
    current_root_ = root;
    if (roots_.count(root) == 0) {
      std::string canonical;
      if (resolve_path(root.c_str(), &canonical) == 0) roots_[root] = canonical;
    }
    bool any = false;
    walk_tree(
        root, options_.suffixes,
        [&](const TreeEntry& entry) {
          if (entry.status.identity.kind == FileKind::directory) {
            folder_status_[entry.relative] = entry.status;
            if (to_folder() && options_.copy_others) ensure_folder(entry.relative);
            return;
          }
          // A pending file of an earlier run that was killed between
          // naming a conversion and renaming it: named, never taken for
          // a file of the tree.
          if (last_part(entry.relative).starts_with(PENDING_PREFIX)) {
            Job job;
            job.message = quoted(entry.path) + ": left by an interrupted run (a conversion not renamed over its "
                          "original): left as it is";
            jobs_.push_back(std::move(job));
            return;
          }
          any = any || entry.chosen;
          plan_file(entry, false);
        },
        [&](const std::string& path, int error) {
          Job job;
          fail(&job, failure("cannot read", path, error));
          jobs_.push_back(std::move(job));
        });
    if (!any) {
      Job job;
      fail(&job, "no fixed-form sources under " + quoted(root) + " (VMS trees: --suffix=.SRC)");
      jobs_.push_back(std::move(job));
    }
  }

  void plan_file(const TreeEntry& entry, bool named) {
    Job job;
    job.shown = entry.path;
    job.status = entry.status;
    job.source = entry.path;
    job.root = current_root_.empty() ? folder_of(entry.path) : current_root_;
    job.folder = current_root_.empty() ? std::string() : parent_of(entry.relative);
    job.name = last_part(entry.path);
    if (to_folder()) {
      plan_copy(entry, named, std::move(job));
    } else if (entry.chosen) {
      plan_in_place(entry, std::move(job));
    }
  }

  void plan_in_place(const TreeEntry& entry, Job job) {
    if (entry.status.identity.kind == FileKind::symbolic_link) {
      // The file a link names is converted where it is; the link stays.
      if (entry.dangling || resolve_path(entry.path.c_str(), &job.source) < 0 ||
          (locate_target(&job), status_of_path(job.source.c_str(), true, &job.status) < 0)) {
        fail(&job, failure("cannot open", entry.path, entry.dangling ? entry.named_error : errno));
        jobs_.push_back(std::move(job));
        return;
      }
      // A link found in a folder may lead anywhere: whoever can write the
      // tree could otherwise have any file rewritten.
      if (leaves_root(job.source)) {
        job.outcome = Outcome::skipped;
        job.message = quoted(entry.path) + " links to a file outside " + quoted(current_root_) +
                      ": left as it is (--follow-links converts it)";
        jobs_.push_back(std::move(job));
        return;
      }
    }
    if (job.status.identity.kind != FileKind::regular) {
      fail(&job, quoted(entry.path) + " is not a regular file: left as it is");
    } else if (job.status.links > 1) {
      fail(&job, quoted(entry.path) + " has " + std::to_string(job.status.links) +
                     " hard links: left as it is, since a new file would split them");
    } else if (auto [seen, fresh] = seen_.try_emplace(key(job.status), jobs_.size()); !fresh) {
      job.note = quoted(entry.path) + ": the same file as " + quoted(jobs_[seen->second].shown);
    } else {
      job.kind = Job::Kind::convert_in_place;
    }
    jobs_.push_back(std::move(job));
  }

  void plan_copy(const TreeEntry& entry, bool named, Job job) {
    if (!entry.chosen && !options_.copy_others) return;
    const std::string destination = join(options_.destination, entry.relative);
    if (!taken_.insert(destination).second) {
      fail(&job, quoted(destination) + " would be written twice: " + quoted(entry.path) + " left out");
      jobs_.push_back(std::move(job));
      return;
    }
    if (!ensure_folder(parent_of(entry.relative))) {
      fail(&job, failure("cannot create", destination, folder_error_));
      jobs_.push_back(std::move(job));
      return;
    }
    job.destinations.push_back(destination);
    const bool link = entry.status.identity.kind == FileKind::symbolic_link;
    if (link && (read_link(entry.path.c_str(), &job.link_text) < 0)) {
      fail(&job, failure("cannot read", entry.path, errno));
      jobs_.push_back(std::move(job));
      return;
    }
    if (link && entry.dangling) {
      if (options_.copy_others) {
        job.kind = Job::Kind::copy_link;
      } else {
        fail(&job, failure("cannot open", entry.path, entry.named_error));
      }
      jobs_.push_back(std::move(job));
      return;
    }
    std::string target;
    if (link && resolve_path(entry.path.c_str(), &target) < 0) {
      fail(&job, failure("cannot open", entry.path, errno));
      jobs_.push_back(std::move(job));
      return;
    }
    // A link is copied as it stands only when its copy names the copy of
    // what it names; see plan_link().
    if (link) {
      const std::string& root = current_root_.empty() ? std::string() : roots_[current_root_];
      LinkFacts facts;
      facts.named = current_root_.empty();
      facts.text_stays_within = link_text_stays_within(parent_of(entry.relative), job.link_text);
      facts.target_within = !root.empty() && is_within(target, root) && target != root;
      facts.target_converted = options_.suffixes.matches(last_part(target));
      facts.chosen = entry.chosen;
      facts.copy_others = options_.copy_others;
      facts.follow_links = options_.follow_links;
      switch (plan_link(facts)) {
        case LinkPlan::copy_as_link:
          job.kind = Job::Kind::copy_link;
          jobs_.push_back(std::move(job));
          return;
        case LinkPlan::leave_out:
          job.outcome = Outcome::skipped;
          job.message = quoted(entry.path) + " links to a file outside " + quoted(current_root_) +
                        ": not copied (--follow-links converts it)";
          jobs_.push_back(std::move(job));
          return;
        case LinkPlan::copy_target:
          break;
      }
    }
    if (link && (job.source = target, locate_target(&job), status_of_path(target.c_str(), true, &job.status) < 0)) {
      fail(&job, failure("cannot open", entry.path, errno));
      jobs_.push_back(std::move(job));
      return;
    }
    if (job.status.identity.kind != FileKind::regular) {
      // What cannot be copied as bytes is named, never dropped in silence.
      job.outcome = Outcome::skipped;
      job.message = quoted(entry.path) + ": " + kind_name(job.status.identity.kind) + ", not copied";
      jobs_.push_back(std::move(job));
      return;
    }
    if (named) {
      FileStatus there;
      if (status_of_path(destination.c_str(), true, &there) == 0 && is_same_file(job.status.identity, there.identity)) {
        fail(&job, quoted(entry.path) + " and " + quoted(destination) + " are the same file");
        jobs_.push_back(std::move(job));
        return;
      }
    }
    // Further names of a file already planned become hard links to its
    // copy; a name converted and a name copied are files of their own.
    if (job.status.links > 1) {
      auto [seen, fresh] =
          copies_seen_.try_emplace(std::make_tuple(job.status.identity.device, job.status.identity.inode, entry.chosen),
                                   jobs_.size());
      if (!fresh) {
        jobs_[seen->second].destinations.push_back(destination);
        return;
      }
    }
    job.kind = entry.chosen ? Job::Kind::convert_copy : Job::Kind::copy_file;
    jobs_.push_back(std::move(job));
  }

  // Sets where job->source, the canonical path of what a link names, lies:
  // under the folder walked when it lies within it, so that no link below
  // that folder is followed on the way; else in its own folder.
  void locate_target(Job* job) {
    const std::string& target = job->source;
    const std::string root = current_root_.empty() ? std::string() : roots_[current_root_];
    if (!root.empty() && is_within(target, root) && target != root) {
      const std::string relative = target.substr(root.size() + (root.ends_with('/') ? 0 : 1));
      job->root = current_root_;
      job->folder = parent_of(relative);
      job->name = last_part(relative);
    } else {
      job->root = folder_of(target);
      job->folder.clear();
      job->name = last_part(target);
    }
  }

  // True when `target`, a canonical path that a link found in a walk
  // names, lies outside the folder walked, and --follow-links was not
  // given; a link named on the command line is always followed.
  bool leaves_root(const std::string& target) {
    if (current_root_.empty() || options_.follow_links) return false;
    const std::string& root = roots_[current_root_];
    return root.empty() || !is_within(target, root) || target == root;
  }

  static std::string join(const std::string& folder, const std::string& relative) {
    if (relative.empty()) return folder;
    return (folder.ends_with('/') ? folder : folder + '/') + relative;
  }

  static std::pair<std::uint64_t, std::uint64_t> key(const FileStatus& status) {
    return {status.identity.device, status.identity.inode};
  }

  // Makes the folder `relative` under the destination, and those it lies
  // in; returns false, with folder_error_ set, when one cannot be made or
  // something other than a folder stands in its place.
  bool ensure_folder(const std::string& relative) {
    if (relative.empty()) return true;
    if (auto known = folder_made_.find(relative); known != folder_made_.end()) {
      folder_error_ = known->second;
      return known->second == 0;
    }
    int error = 0;
    const std::string path = join(options_.destination, relative);
    if (!ensure_folder(parent_of(relative))) {
      error = folder_error_;
    } else if (make_folder(path.c_str(), 0700) < 0) {
      error = errno;
      FileStatus there;
      // A folder of an earlier run is used again; a link is never followed.
      if (error == EEXIST && status_of_path(path.c_str(), false, &there) == 0 &&
          there.identity.kind == FileKind::directory) {
        error = 0;
      }
    }
    folder_made_[relative] = error;
    folder_error_ = error;
    if (error != 0) {
      // A folder is no file: it fails the run without being counted as one.
      Job job;
      job.message = failure("cannot create folder", path, error);
      job.failed_folder = true;
      jobs_.push_back(std::move(job));
      return false;
    }
    made_folders_.push_back(relative);
    return true;
  }

  // The folders take their modes and times once all they hold is written.
  void finish_folders() {
    for (auto it = made_folders_.rbegin(); it != made_folders_.rend(); ++it) {
      const auto status = folder_status_.find(*it);
      if (status == folder_status_.end()) continue;
      const std::string path = join(options_.destination, *it);
      if (set_path_mode(path.c_str(), status->second.mode) < 0 ||
          set_path_times(path.c_str(), status->second.accessed, status->second.modified) < 0) {
        Job job;
        fail(&job, failure("cannot set the mode and times of", path, errno));
        tell(job);
      }
    }
  }

  void perform(Job* job) {
    if (interrupted_.load() != 0) return;
    switch (job->kind) {
      case Job::Kind::told:
        return;
      case Job::Kind::convert_in_place:
        return write_file_for(job, job->source, true, true);
      case Job::Kind::convert_copy:
        return write_file_for(job, job->destinations[0], true, false);
      case Job::Kind::copy_file:
        return write_file_for(job, job->destinations[0], false, false);
      case Job::Kind::copy_link:
        return copy_link(job);
    }
  }

  void copy_link(Job* job) {
    const std::string& destination = job->destinations[0];
    if (make_symbolic_link(job->link_text.c_str(), destination.c_str()) < 0) {
      return fail(job, failure("cannot create", destination, errno));
    }
    // Only the times of a link can be kept; its mode means nothing.
    if (set_path_times(destination.c_str(), job->status.accessed, job->status.modified) < 0) {
      return fail(job, failure("cannot set the times of", destination, errno));
    }
    job->outcome = options_.copy_others ? Outcome::copied : Outcome::none;
    job->note = quoted(job->shown) + ": link copied";
  }

  // Writes the conversion of job->source (or, unless `convert`, its bytes
  // as they stand) into a pending file that takes the name `destination`
  // only once it is whole. A file whose conversion is its own bytes is not
  // touched in place; one whose conversion would drop text is refused.
  void write_file_for(Job* job, const std::string& destination, bool convert, bool in_place) {
    FileStatus status;
    const int folder = cursor_->open(job->root, job->folder);
    if (folder < 0) return fail(job, failure("cannot open", job->shown, errno));
    const int fd = open_regular_in(folder, job->name.c_str(), &status);
    if (fd < 0) return fail(job, failure("cannot open", job->shown, errno));
    // The file opened must be the one planned: a name given a new file
    // since is another file, which the plan knows nothing of.
    if (status.identity.device != job->status.identity.device || status.identity.inode != job->status.identity.inode) {
      close_file(fd);
      return fail(job, quoted(job->shown) + " changed while it was converted: left as it is");
    }
    if (in_place && status.links > 1) {
      close_file(fd);
      return fail(job, quoted(job->shown) + " has " + std::to_string(status.links) +
                           " hard links: left as it is, since a new file would split them");
    }
    PendingFile pending;
    bool created = false;
    int create_error = 0;
    auto make_output = [&]() -> int {
      const FileStatus* folder_status = in_place ? cursor_->status() : nullptr;
      if (in_place && folder_status == nullptr) {
        create_error = errno;
        return -1;
      }
      if ((in_place ? create_pending_in(folder, *folder_status, status.mode, &pending)
                    : create_pending(destination.c_str(), &pending)) < 0) {
        create_error = errno;
        return -1;
      }
      created = true;
      return pending.fd;
    };
    int read_error = 0, write_error = 0;
    if (convert) {
      const FileResult result =
          convert_file(fd, status.size, options_.conversion, options_.line_end, !in_place, make_output);
      switch (result.verdict) {
        case FileVerdict::converted:
          break;
        case FileVerdict::unchanged:
          job->outcome = Outcome::skipped;
          job->note = quoted(job->shown) + ": already converted, " + (in_place ? "left as it is" : "copied as it is");
          convert = false;
          break;
        case FileVerdict::text_after_end:
        case FileVerdict::binary:
          close_file(fd);
          if (created) discard_pending(&pending);
          return fail(job, quoted(job->shown) +
                               (result.verdict == FileVerdict::binary
                                    ? ": holds NUL bytes inside its text (a binary file?): left as it is"
                                    : ": text follows the Ctrl-Z that ends it, which the conversion would drop: "
                                      "left as it is"));
        case FileVerdict::read_failed:
          read_error = result.error;
          break;
        case FileVerdict::write_failed:
          write_error = result.error;
          break;
      }
      if (job->outcome == Outcome::skipped && in_place) {
        close_file(fd);
        return;
      }
    } else if (make_output() >= 0) {
      copy_bytes(fd, pending.fd, &read_error, &write_error);
    }
    if (!created && create_error != 0) {
      close_file(fd);
      return fail(job, failure(in_place ? "cannot create a new file beside" : "cannot create", destination,
                               create_error));
    }
    if (read_error != 0 || write_error != 0) {
      close_file(fd);
      discard_pending(&pending);
      if (read_error != 0) return fail(job, failure("cannot read", job->shown, read_error));
      return fail(job, failure("cannot write", destination, write_error));
    }
    // In place the owner must be kept; a copy keeps it where it may, as
    // cp -p does.
    const bool times = in_place ? options_.keep_date : true;
    int kept = set_pending_attributes(pending, status, true, times);
    if (kept < 0 && !in_place && errno == EPERM) kept = set_pending_attributes(pending, status, false, times);
    if (kept < 0) {
      const int error = errno;
      close_file(fd);
      discard_pending(&pending);
      return fail(job, failure("cannot keep the mode, owner and group of", job->shown, error));
    }
    // The extended attributes, the ACL among them, after the mode: the
    // ACL then sets the group bits from its mask, as the original has them.
    const int attributes = copy_extended_attributes(fd, pending.fd);
    const int attributes_error = errno;
    close_file(fd);
    if (attributes < 0 && attributes_error != ENOTSUP && attributes_error != EPERM) {
      discard_pending(&pending);
      return fail(job, failure("cannot keep the extended attributes of", job->shown, attributes_error));
    }
    if (attributes < 0 && !attributes_refused_.exchange(true)) {
      job->message = failure("cannot keep the extended attributes (the ACL among them) of", job->shown,
                             attributes_error) + ", nor of any further file that has them";
    }
    if (in_place) {
      // Where no call syncs a whole file system, each file is synced
      // before it is named.
      if ((syncs_whole_file_systems() ? start_write_out(pending) : sync_pending(pending)) < 0 ||
          name_and_close_pending(&pending) < 0) {
        const int error = errno;
        discard_pending(&pending);
        return fail(job, failure("cannot write", job->shown, error));
      }
      job->pending = pending;
      job->status = status;
      return;
    }
    if (commit_pending(&pending, destination.c_str()) < 0) {
      return fail(job, failure("cannot create", destination, errno));
    }
    for (std::size_t i = 1; i < job->destinations.size(); ++i) {
      if (make_hard_link(destination.c_str(), job->destinations[i].c_str()) < 0) {
        return fail(job, failure("cannot create", job->destinations[i], errno));
      }
    }
    if (job->outcome == Outcome::skipped) return;
    job->outcome = convert ? Outcome::converted : Outcome::copied;
    job->note = quoted(job->shown) + (convert ? ": converted" : ": copied");
  }

  // Converts the files of [first, end) in place as one batch: each written
  // and named beside its original, then their file systems synced, then
  // each renamed over its original. Where a sync fails, each file of that
  // file system is synced by itself, and those that fail are left as they
  // were.
  void replace_batch(std::size_t first, std::size_t end) {
    struct Held {
      std::uint64_t device;
      int fd;
      int error;
    };
    std::vector<Held> systems;
    const bool whole = syncs_whole_file_systems();
    FolderCursor cursor;
    cursor_ = &cursor;
    for (std::size_t i = first; i < end; ++i) {
      Job& job = jobs_[i];
      if (job.kind != Job::Kind::convert_in_place || interrupted_.load() != 0) continue;
      // The folder that is synced is open before the file is written, so
      // that a failure to store it is reported to the sync.
      if (whole && std::none_of(systems.begin(), systems.end(),
                                [&](const Held& held) { return held.device == job.status.identity.device; })) {
        const int folder = cursor.open(job.root, job.folder);
        const int fd = folder < 0 ? -1 : open_folder_to_sync(folder);
        systems.push_back({job.status.identity.device, fd, fd < 0 ? errno : 0});
      }
      perform(&job);
    }
    for (Held& held : systems) {
      if (held.fd >= 0) {
        if (sync_file_system(held.fd) < 0) held.error = errno;
        close_file(held.fd);
      }
    }
    for (std::size_t i = first; i < end; ++i) {
      Job& job = jobs_[i];
      if (job.pending.named.empty()) continue;
      // The folder was let go since the file was written: it is opened
      // again the same way, through no link.
      job.pending.folder_fd = cursor.open(job.root, job.folder);
      if (job.pending.folder_fd < 0) {
        fail(&job, failure("cannot replace", job.shown, errno));
        // Its own random name is removed by path, the one way left.
        job.pending.named = join(join(job.root, job.folder), job.pending.named);
        discard_pending(&job.pending);
        continue;
      }
      const auto held = std::find_if(systems.begin(), systems.end(),
                                     [&](const Held& h) { return h.device == job.status.identity.device; });
      if (held != systems.end() && held->error != 0 && sync_named_pending(job.pending) < 0) {
        const int error = errno;
        discard_pending(&job.pending);
        fail(&job, failure("cannot write", job.shown, error));
        continue;
      }
      replace_original(&job);
    }
  }

  static std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
  }

  // Renames the synced conversion of job->source over the original, if
  // the original is still what was read.
  void replace_original(Job* job) {
    if (rename_pending_over(&job->pending, job->name.c_str(), job->status) < 0) {
      if (errno == EAGAIN) {
        return fail(job, quoted(job->shown) + " changed while it was converted: left as it is");
      }
      return fail(job, failure("cannot replace", job->shown, errno));
    }
    job->outcome = Outcome::converted;
    job->note = quoted(job->shown) + ": converted";
  }

  // Prints what became of `job`, in the order of the plan.
  void tell(const Job& job) {
    ++counts_[job.outcome];
    if (job.failed_folder) ++failed_folders_;
    if (!job.message.empty()) complain(PROGRAM, "%s", job.message.c_str());
    if (options_.verbose && !job.note.empty()) std::fprintf(stdout, "%s\n", job.note.c_str());
  }

  const TreeOptions& options_;
  std::vector<Job> jobs_;
  bool walked_ = false;
  std::string current_root_;
  std::map<std::string, std::string> roots_;                             // each source folder and its canonical path
  std::map<std::pair<std::uint64_t, std::uint64_t>, std::size_t> seen_;  // a file's first job
  std::map<std::tuple<std::uint64_t, std::uint64_t, bool>, std::size_t> copies_seen_;  // --to: by what is done
  std::set<std::string> taken_;                                          // destinations planned
  std::map<std::string, FileStatus> folder_status_;                      // each source folder's, by relative path
  std::map<std::string, int> folder_made_;                               // each destination folder: 0 or its errno
  std::vector<std::string> made_folders_;
  int folder_error_ = 0;
  std::map<Outcome, long long> counts_;
  std::atomic<int> interrupted_{0};
  std::size_t deepest_ = 1;
  long long failed_folders_ = 0;
  std::atomic<bool> attributes_refused_{false};  // said once  // the most folders a cursor holds at once
  // The folder cursor of the thread at work: one per thread.
  static thread_local FolderCursor* cursor_;
};

thread_local FolderCursor* TreeRun::cursor_ = nullptr;

}  // namespace

TreeResult convert_tree(const TreeOptions& options, const std::vector<std::string>& paths) {
  return TreeRun(options).run(paths);
}

}  // namespace tab2fixed
