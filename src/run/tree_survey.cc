/*
 * Gathers, in argument order, the facts that planning works from. survey_tree() sends a path that
 * leads to a folder to survey_folder(), whose walk callbacks append an entry for each thing met;
 * any other path becomes a single entry with no root. Failures are stored in the entries, so one
 * bad path does not stop the rest.
 */
#include "run/tree_survey.h"

#include "textio/file_system.h"
#include "textio/directory_descriptors.h"

namespace tab2fixed {
namespace {

// "src/a.f" and "src/a.f/" both give "a.f"; "/" gives an empty string.
std::string last_part(const std::string& path) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  const std::size_t slash = trimmed.rfind('/');
  return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

// Learns what the symbolic link `entry` says and names.
void survey_link(SurveyEntry* entry) {
  if (read_link(entry->path.c_str(), &entry->link_text) < 0) entry->link_error = errno;
  if (resolve_path(entry->path.c_str(), &entry->target) < 0 ||
      status_of_path(entry->target.c_str(), true, &entry->target_status) < 0) {
    // errno is saved before anything else can change it. The target is then emptied, since it may
    // have resolved before its status failed.
    entry->target_error = errno;
    entry->target.clear();
  }
}

void survey_folder(const std::string& root, const SuffixSet& suffixes, Survey* survey, HeldFolders* held) {
  survey->walked = true;
  // Taken before the root is added, so it is the new root's own index.
  const int index = static_cast<int>(survey->roots.size());
  SurveyRoot& known = survey->roots.emplace_back();
  known.path = root;
  // With no canonical path, the planner cannot place a link's target inside this folder and treats
  // it as outside.
  if (resolve_path(root.c_str(), &known.canonical) < 0) known.canonical.clear();
  bool any = false;
  walk_tree(
      root, suffixes,
      [&](const TreeEntry& found) {
        // This reference lasts only until the next entry is appended, so it is not kept beyond the
        // callback.
        SurveyEntry& entry = survey->entries.emplace_back();
        entry.path = found.path;
        entry.relative = found.relative;
        entry.root = index;
        entry.status = found.status;
        entry.chosen = found.chosen;
        if (found.status.identity.kind == FileKind::directory) {
          // Folders are tested first, so one whose name begins with the pending prefix is still a
          // folder.
          entry.kind = SurveyEntry::Kind::folder;
        } else if (last_part(found.relative).starts_with(TEMPORARY_PREFIX)) {
          entry.kind = SurveyEntry::Kind::leftover;
        } else {
          any = any || found.chosen;
          if (found.status.identity.kind == FileKind::symbolic_link) {
            survey_link(&entry);
            // Comes after survey_link() so that the walk's own error is the one kept.
            if (found.dangling) entry.target_error = found.named_error;
          }
        }
      },
      [&](const std::string& path, int error) {
        SurveyEntry& entry = survey->entries.emplace_back();
        entry.kind = SurveyEntry::Kind::walk_error;
        entry.path = path;
        entry.root = index;
        entry.error = error;
      },
      held == nullptr ? HoldDirectory()
                      : [&](const std::string& relative, int fd, const FileStatus& status) {
                          return held->hold(root, relative, fd, status);
                        });
  // Leftovers and walk errors do not set `any`, so a folder holding nothing else also gets this
  // entry, after theirs.
  if (!any) {
    SurveyEntry& entry = survey->entries.emplace_back();
    entry.kind = SurveyEntry::Kind::no_sources;
    entry.path = root;
    entry.root = index;
  }
}

}  // namespace

std::string destination_of(const std::string& destination, const std::string& relative) {
  if (relative.empty()) return destination;
  return (destination.ends_with('/') ? destination : destination + '/') + relative;
}

Survey survey_tree(const std::vector<std::string>& paths, const SuffixSet& suffixes, const std::string* destination,
                   HeldFolders* held) {
  Survey survey;
  survey.identities_known = directory_descriptors_supported();
  for (const std::string& path : paths) {
    FileStatus followed;
    // Links are followed here, so a link to a folder is walked. A failed lookup falls through to
    // the one below, which records the error.
    if (status_of_path(path.c_str(), true, &followed) == 0 && followed.identity.kind == FileKind::directory) {
      survey_folder(path, suffixes, &survey, held);
      continue;
    }
    SurveyEntry& entry = survey.entries.emplace_back();
    entry.path = path;
    entry.relative = last_part(path);
    entry.chosen = true;
    // The link itself is examined, so a dangling link passes here and its failure goes to
    // target_error.
    if (status_of_path(path.c_str(), false, &entry.status) < 0) {
      entry.error = errno;
      continue;
    }
    if (entry.status.identity.kind == FileKind::symbolic_link) survey_link(&entry);
    if (destination != nullptr) {
      // A destination that is a link is followed, which lets the planner notice one leading back
      // to the source.
      entry.destination_exists =
          status_of_path(destination_of(*destination, entry.relative).c_str(), true, &entry.destination_status) == 0;
    }
  }
  return survey;
}

}  // namespace tab2fixed
