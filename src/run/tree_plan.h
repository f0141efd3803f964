// The decisions of a tree run's plan that depend on no file: pure
// functions of what the walk found, so that they are tested without any.
#pragma once

#include <string_view>

namespace tab2fixed {

// True when the text of a symbolic link standing in the folder `folder`
// (a path relative to the root walked, parts joined by slashes, empty for
// the root itself), read from that folder, is relative and never climbs
// above the root: its copy under DEST then names something under DEST.
bool link_text_stays_within(std::string_view folder, std::string_view text);

// What the walk knows of a symbolic link to a file that --to meets.
struct LinkFacts {
  bool named = false;           // named on the command line, not found in a walk
  bool text_stays_within = false;  // see link_text_stays_within()
  bool target_within = false;   // what it names lies within the folder walked
  bool target_converted = false;  // what it names is a file converted here
  bool chosen = false;          // its own name has a chosen suffix
  bool copy_others = false;     // --copy-others
  bool follow_links = false;    // --follow-links
};

// What --to does with such a link.
enum class LinkPlan {
  copy_as_link,   // its copy names the copy of what it names
  copy_target,    // the converted (or copied) copy of what it names, as a file
  leave_out,      // it names a file outside: named, counted as skipped
};

// Decides what --to does with the link of `facts`: never a link in DEST
// that names a file of the source tree.
LinkPlan plan_link(const LinkFacts& facts);

}  // namespace tab2fixed
