#include "run/tree_plan.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <tuple>
#include <utility>

#include "run/tree_report.h"

namespace tab2fixed {
namespace {

// Calls `part` with each part of `path` between slashes, empty parts left out.
template <typename Part>
void for_each_part(std::string_view path, Part part) {
  for (std::size_t start = 0; start <= path.size();) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) slash = path.size();
    if (slash > start && !part(path.substr(start, slash - start))) return;
    start = slash + 1;
  }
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

std::string folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// True when `path` is `folder` or lies under it; both canonical.
bool is_within(const std::string& path, const std::string& folder) {
  if (path == folder) return true;
  const std::string prefix = folder.ends_with('/') ? folder : folder + '/';
  return path.starts_with(prefix);
}

std::pair<std::uint64_t, std::uint64_t> key(const FileStatus& status) {
  return {status.identity.device, status.identity.inode};
}

// The planning of one run: the jobs so far, and what they have taken.
class Planner {
 public:
  Planner(const Survey& survey, const PlanOptions& options) : survey_(survey), options_(options) {}

  std::vector<TreeJob> plan() {
    for (const SurveyEntry& entry : survey_.entries) plan_entry(entry);
    // A folder of DEST takes the mode and times of the source folder of
    // its name, once all it holds is written.
    for (const auto& [relative, index] : folders_) {
      if (auto found = folder_status_.find(relative); found != folder_status_.end()) {
        jobs_[index].status = found->second;
        jobs_[index].status_known = true;
      }
    }
    return std::move(jobs_);
  }

 private:
  void plan_entry(const SurveyEntry& entry) {
    switch (entry.kind) {
      case SurveyEntry::Kind::folder:
        folder_status_[entry.relative] = entry.status;
        if (options_.to_folder && options_.copy_others) folder_job(entry.relative);
        return;
      case SurveyEntry::Kind::leftover: {
        // A pending file of an earlier run that was killed between naming
        // a conversion and renaming it: named, never taken for a file of
        // the tree.
        TreeJob& job = jobs_.emplace_back();
        job.message = quoted(entry.path) + ": left by an interrupted run (a conversion not renamed over its "
                      "original): left as it is";
        return;
      }
      case SurveyEntry::Kind::walk_error:
        fail(&jobs_.emplace_back(), failure("cannot read", entry.path, entry.error));
        return;
      case SurveyEntry::Kind::no_sources:
        fail(&jobs_.emplace_back(), "no fixed-form sources under " + quoted(entry.path) + " (VMS trees: --suffix=.SRC)");
        return;
      case SurveyEntry::Kind::file:
        break;
    }
    TreeJob job;
    if (entry.root < 0 && entry.error != 0) {
      fail(&job, failure("cannot open", entry.path, entry.error));
      jobs_.push_back(std::move(job));
      return;
    }
    job.shown = entry.path;
    job.source = entry.path;
    job.status = entry.status;
    job.root = entry.root < 0 ? folder_of(entry.path) : root_path(entry);
    job.folder = entry.root < 0 ? std::string() : parent_of(entry.relative);
    job.name = last_part(entry.path);
    if (options_.to_folder) {
      plan_copy(entry, std::move(job));
    } else if (entry.chosen) {
      plan_in_place(entry, std::move(job));
    }
  }

  const std::string& root_path(const SurveyEntry& entry) const { return survey_.roots[static_cast<std::size_t>(entry.root)].path; }

  // The canonical path of the folder argument `entry` was found under;
  // empty for a file argument, or a folder with no canonical path.
  const std::string& canonical_root(const SurveyEntry& entry) const {
    static const std::string none;
    return entry.root < 0 ? none : survey_.roots[static_cast<std::size_t>(entry.root)].canonical;
  }

  void plan_in_place(const SurveyEntry& entry, TreeJob job) {
    if (entry.status.identity.kind == FileKind::symbolic_link) {
      // The file a link names is converted where it is; the link stays.
      if (entry.target_error != 0) {
        fail(&job, failure("cannot open", entry.path, entry.target_error));
        jobs_.push_back(std::move(job));
        return;
      }
      locate_target(entry, &job);
      job.source = entry.target;
      job.status = entry.target_status;
      // A link found in a folder may lead anywhere: whoever can write the
      // tree could otherwise have any file rewritten.
      if (leaves_root(entry)) {
        job.outcome = Outcome::skipped;
        job.message = quoted(entry.path) + " links to a file outside " + quoted(root_path(entry)) +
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
    } else if (auto [seen, fresh] = seen_.try_emplace(key(job.status), jobs_.size());
               survey_.identities_known && !fresh) {
      job.note = quoted(entry.path) + ": the same file as " + quoted(jobs_[seen->second].shown);
    } else {
      job.kind = options_.report_only ? TreeJob::Kind::report_change : TreeJob::Kind::convert_in_place;
    }
    jobs_.push_back(std::move(job));
  }

  void plan_copy(const SurveyEntry& entry, TreeJob job) {
    if (!entry.chosen && !options_.copy_others) return;
    const std::string destination = destination_of(options_.destination, entry.relative);
    if (!taken_.insert(destination).second) {
      fail(&job, quoted(destination) + " would be written twice: " + quoted(entry.path) + " left out");
      jobs_.push_back(std::move(job));
      return;
    }
    job.folder_job = folder_job(parent_of(entry.relative));
    job.destinations.push_back(destination);
    const bool link = entry.status.identity.kind == FileKind::symbolic_link;
    if (link && entry.link_error != 0) {
      fail(&job, failure("cannot read", entry.path, entry.link_error));
      jobs_.push_back(std::move(job));
      return;
    }
    if (link && entry.target_error != 0) {
      job.link_text = entry.link_text;
      if (options_.copy_others) {
        job.kind = TreeJob::Kind::copy_link;
      } else {
        fail(&job, failure("cannot open", entry.path, entry.target_error));
      }
      jobs_.push_back(std::move(job));
      return;
    }
    // A link is copied as it stands only when its copy names the copy of
    // what it names; see plan_link().
    if (link) {
      job.link_text = entry.link_text;
      const std::string& root = canonical_root(entry);
      LinkFacts facts;
      facts.named = entry.root < 0;
      facts.text_stays_within = link_text_stays_within(parent_of(entry.relative), entry.link_text);
      facts.target_within = !root.empty() && is_within(entry.target, root) && entry.target != root;
      facts.target_converted = options_.suffixes.matches(last_part(entry.target));
      facts.chosen = entry.chosen;
      facts.copy_others = options_.copy_others;
      facts.follow_links = options_.follow_links;
      switch (plan_link(facts)) {
        case LinkPlan::copy_as_link:
          job.kind = TreeJob::Kind::copy_link;
          jobs_.push_back(std::move(job));
          return;
        case LinkPlan::leave_out:
          job.outcome = Outcome::skipped;
          job.message = quoted(entry.path) + " links to a file outside " + quoted(root_path(entry)) +
                        ": not copied (--follow-links converts it)";
          jobs_.push_back(std::move(job));
          return;
        case LinkPlan::copy_target:
          break;
      }
      locate_target(entry, &job);
      job.status = entry.target_status;
    }
    if (job.status.identity.kind != FileKind::regular) {
      // What cannot be copied as bytes is named, never dropped in silence.
      job.outcome = Outcome::skipped;
      job.message = quoted(entry.path) + ": " + kind_name(job.status.identity.kind) + ", not copied";
      jobs_.push_back(std::move(job));
      return;
    }
    if (entry.root < 0 && entry.destination_exists &&
        is_same_file(job.status.identity, entry.destination_status.identity)) {
      fail(&job, quoted(entry.path) + " and " + quoted(destination) + " are the same file");
      jobs_.push_back(std::move(job));
      return;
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
    job.kind = entry.chosen ? TreeJob::Kind::convert_into : TreeJob::Kind::copy_file;
    jobs_.push_back(std::move(job));
  }

  // Plans the making of the folder `relative` under DEST, and of those it
  // lies in, once each; returns its make_directory job, or NO_JOB for DEST
  // itself.
  std::size_t folder_job(const std::string& relative) {
    if (relative.empty()) return TreeJob::NO_JOB;
    if (auto known = folders_.find(relative); known != folders_.end()) return known->second;
    const std::size_t parent = folder_job(parent_of(relative));
    TreeJob& job = jobs_.emplace_back();
    job.kind = TreeJob::Kind::make_directory;
    job.shown = destination_of(options_.destination, relative);
    job.destinations.push_back(job.shown);
    job.folder_job = parent;
    job.status_known = false;
    const std::size_t index = jobs_.size() - 1;
    folders_[relative] = index;
    return index;
  }

  // Sets where the file a link names lies (its canonical path
  // entry.target): under the folder walked when it lies within it, so
  // that no link below that folder is followed on the way; else in its
  // own folder.
  void locate_target(const SurveyEntry& entry, TreeJob* job) const {
    const std::string& target = entry.target;
    const std::string& root = canonical_root(entry);
    if (!root.empty() && is_within(target, root) && target != root) {
      const std::string relative = target.substr(root.size() + (root.ends_with('/') ? 0 : 1));
      job->root = root_path(entry);
      job->folder = parent_of(relative);
      job->name = last_part(relative);
    } else {
      job->root = folder_of(target);
      job->folder.clear();
      job->name = last_part(target);
    }
  }

  // True when what the link `entry`, found in a walk, names lies outside
  // the folder walked, and --follow-links was not given; a link named on
  // the command line is always followed.
  bool leaves_root(const SurveyEntry& entry) const {
    if (entry.root < 0 || options_.follow_links) return false;
    const std::string& root = canonical_root(entry);
    return root.empty() || !is_within(entry.target, root) || entry.target == root;
  }

  const Survey& survey_;
  const PlanOptions& options_;
  std::vector<TreeJob> jobs_;
  std::map<std::pair<std::uint64_t, std::uint64_t>, std::size_t> seen_;  // in place: a file's first job
  std::map<std::tuple<std::uint64_t, std::uint64_t, bool>, std::size_t> copies_seen_;  // --to: by what is done
  std::set<std::string> taken_;                                          // destinations planned
  std::map<std::string, std::size_t> folders_;                           // folders of DEST planned: their jobs
  std::map<std::string, FileStatus> folder_status_;                      // each source folder's, by relative path
};

}  // namespace

bool link_text_stays_within(std::string_view folder, std::string_view text) {
  if (text.empty() || text.front() == '/') return false;
  std::size_t depth = 0;
  for_each_part(folder, [&](std::string_view) {
    ++depth;
    return true;
  });
  bool within = true;
  for_each_part(text, [&](std::string_view part) {
    if (part == "..") {
      if (depth == 0) return within = false;
      --depth;
    } else if (part != ".") {
      ++depth;
    }
    return true;
  });
  return within;
}

LinkPlan plan_link(const LinkFacts& facts) {
  if (facts.named) return LinkPlan::copy_target;
  // A link not chosen is planned only with --copy-others, and its copy may
  // name anything copied there.
  if (facts.text_stays_within && facts.target_within && (!facts.chosen || facts.target_converted)) {
    return LinkPlan::copy_as_link;
  }
  if (facts.target_within || facts.follow_links) return LinkPlan::copy_target;
  return facts.copy_others ? LinkPlan::copy_as_link : LinkPlan::leave_out;
}

std::vector<TreeJob> plan_tree(const Survey& survey, const PlanOptions& options) {
  return Planner(survey, options).plan();
}

}  // namespace tab2fixed

