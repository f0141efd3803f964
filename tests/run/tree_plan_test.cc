// The plan's decisions on links, without any file.
#include "run/tree_plan.h"

#include <gtest/gtest.h>

namespace tab2fixed {
namespace {

TEST(TreePlan, LinkTextStaysWithinTheTreeOrNot) {
  const struct {
    const char* folder;
    const char* text;
    bool within;
  } cases[] = {
      {"", "a.f", true},
      {"", "./sub/a.f", true},
      {"", "../src/a.f", false},  // out of the root and back in: names the source
      {"lib", "../MAIN.FOR", true},
      {"lib", "../../MAIN.FOR", false},
      {"lib/deep", "../../x/../a.f", true},
      {"lib/deep", "../../../t/a.f", false},
      {"lib", "/etc/passwd", false},
      {"lib", "", false},
      {"lib//deep/", "../..//a.f", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.within, link_text_stays_within(c.folder, c.text)) << c.folder << " -> " << c.text;
  }
}

TEST(TreePlan, NoLinkInDestNamesASource) {
  LinkFacts inside;
  inside.text_stays_within = true;
  inside.target_within = true;
  inside.target_converted = true;
  inside.chosen = true;
  EXPECT_EQ(LinkPlan::copy_as_link, plan_link(inside));

  LinkFacts back = inside;  // src/l.f -> ../src/a.f
  back.text_stays_within = false;
  EXPECT_EQ(LinkPlan::copy_target, plan_link(back));

  LinkFacts unconverted = inside;  // l.f -> notes.txt: its copy would name nothing converted
  unconverted.target_converted = false;
  EXPECT_EQ(LinkPlan::copy_target, plan_link(unconverted));

  LinkFacts outside;
  outside.chosen = true;
  EXPECT_EQ(LinkPlan::leave_out, plan_link(outside));
  outside.copy_others = true;
  EXPECT_EQ(LinkPlan::copy_as_link, plan_link(outside));
  outside.follow_links = true;
  EXPECT_EQ(LinkPlan::copy_target, plan_link(outside));

  LinkFacts named;
  named.named = true;
  EXPECT_EQ(LinkPlan::copy_target, plan_link(named));
}

}  // namespace
}  // namespace tab2fixed
