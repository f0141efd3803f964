#include "run/tree_plan.h"

#include <cstddef>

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

}  // namespace tab2fixed
