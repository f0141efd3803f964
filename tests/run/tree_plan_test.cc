// The plan of a tree run, decided without any file: links, hard links,
// special files, names met twice and the folders of DEST.
#include "run/tree_plan.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace tab2fixed {
namespace {

// The answer comes from the two strings alone, counting folders down from the root. From
// "lib/deep", "../../x/../a.f" goes from depth 2 to 0, to 1, and back to 0, so it stays within;
// "../../../t/a.f" would reach -1 and does not, whatever it names after that. Doubled and trailing
// slashes add no depth. Absolute and empty texts are never within.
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

// plan_link() decides from the facts alone. Each later case changes one fact of an earlier one or
// starts from the defaults, so a changed plan can be laid to that fact.
TEST(TreePlan, NoLinkInDestNamesASource) {
  LinkFacts inside;
  inside.text_stays_within = true;
  inside.target_within = true;
  inside.target_converted = true;
  inside.chosen = true;
  EXPECT_EQ(LinkPlan::copy_as_link, plan_link(inside));

  // The target is still a converted file of the tree; only the way the text takes to it differs,
  // and that alone turns the link into a file.
  LinkFacts back = inside;  // src/l.f -> ../src/a.f
  back.text_stays_within = false;
  EXPECT_EQ(LinkPlan::copy_target, plan_link(back));

  LinkFacts unconverted = inside;  // l.f -> notes.txt: its copy would name nothing converted
  unconverted.target_converted = false;
  EXPECT_EQ(LinkPlan::copy_target, plan_link(unconverted));

  // The default facts describe a target outside the tree. The options are then added one on top of
  // the other, so the last check also shows that follow_links prevails over copy_others.
  LinkFacts outside;
  outside.chosen = true;
  EXPECT_EQ(LinkPlan::leave_out, plan_link(outside));
  outside.copy_others = true;
  EXPECT_EQ(LinkPlan::copy_as_link, plan_link(outside));
  outside.follow_links = true;
  EXPECT_EQ(LinkPlan::copy_target, plan_link(outside));

  // A link given as an argument is followed without follow_links, and even with `chosen` left
  // unset.
  LinkFacts named;
  named.named = true;
  EXPECT_EQ(LinkPlan::copy_target, plan_link(named));
}


// A survey built by hand: the folder argument "t" (canonical "/w/t"), and
// what its walk found.
class PlanOfSurvey : public ::testing::Test {
 protected:
  // The root is kept both as typed, for names shown to the user, and in canonical form, for
  // comparing with the targets of links.
  PlanOfSurvey() { survey_.roots.push_back({"t", "/w/t"}); survey_.walked = true; }

  // Every status has the same device, so the inode alone tells two files apart: entries given the
  // same number are one file to the plan.
  static FileStatus status(FileKind kind, std::uint64_t inode, std::uint64_t links = 1) {
    FileStatus status;
    status.identity.device = 1;
    status.identity.inode = inode;
    status.identity.kind = kind;
    status.links = links;
    return status;
  }

  // A file found in the walk of "t" at `relative`.
  SurveyEntry& file(const std::string& relative, FileStatus found, bool chosen = true) {
    // Finish with the returned reference before adding another entry, as adding one may move those
    // already there.
    SurveyEntry& entry = survey_.entries.emplace_back();
    entry.path = "t/" + relative;
    entry.relative = relative;
    // An index into survey_.roots, where "t" is the only one. Tests of file arguments build their
    // entries by hand and leave it unset.
    entry.root = 0;
    entry.status = found;
    entry.chosen = chosen;
    return entry;
  }

  // A link found in the walk at `relative`, of text `text`, naming the
  // canonical `target` of status `named`.
  SurveyEntry& link(const std::string& relative, const std::string& text, const std::string& target,
                    FileStatus named, bool chosen = true) {
    // The link gets an inode of its own, 900 plus the entries already there, so the second entry
    // of a survey gets 901. The tests number their files from 1 up, so a link is never taken for a
    // file by accident; what it names is told by target_status.
    SurveyEntry& entry = file(relative, status(FileKind::symbolic_link, 900 + survey_.entries.size()), chosen);
    entry.link_text = text;
    entry.target = target;
    entry.target_status = named;
    return entry;
  }

  // report_only keeps its default here; a test that needs it fills in PlanOptions itself.
  std::vector<TreeJob> plan(bool to_folder, bool copy_others = false, bool follow_links = false) {
    PlanOptions options;
    options.to_folder = to_folder;
    options.destination = destination_;
    options.copy_others = copy_others;
    options.follow_links = follow_links;
    return plan_tree(survey_, options);
  }

  Survey survey_;
  const std::string destination_{"d"};
};

// Jobs come in the order of the entries, so jobs[i] answers for the i-th one added. The link to
// the root is checked only without follow_links.
TEST_F(PlanOfSurvey, InPlaceALinkIsFollowedOnlyWithinTheTree) {
  file("a.f", status(FileKind::regular, 1));
  link("in.f", "sub/b.f", "/w/t/sub/b.f", status(FileKind::regular, 2));
  link("out.f", "/etc/passwd", "/etc/passwd", status(FileKind::regular, 3));
  link("root.f", "..", "/w/t", status(FileKind::regular, 4));  // names the folder walked itself
  for (const bool follow : {false, true}) {
    const std::vector<TreeJob> jobs = plan(false, false, follow);
    ASSERT_EQ(4u, jobs.size());
    EXPECT_EQ(TreeJob::Kind::convert_in_place, jobs[0].kind);
    // The file a link within names is opened through the folders of the walk.
    EXPECT_EQ(TreeJob::Kind::convert_in_place, jobs[1].kind);
    // The canonical target "/w/t/sub/b.f" lies under the root "/w/t", so it is given again as the
    // root "t", the folder "sub" and the name "b.f".
    EXPECT_EQ("t", jobs[1].root);
    EXPECT_EQ("sub", jobs[1].folder);
    EXPECT_EQ("b.f", jobs[1].name);
    EXPECT_EQ(2u, jobs[1].status.identity.inode);
    if (follow) {
      EXPECT_EQ(TreeJob::Kind::convert_in_place, jobs[2].kind);
      // A target outside has no walked root to start from: its own folder becomes the root.
      EXPECT_EQ("/etc", jobs[2].root);
      EXPECT_EQ("passwd", jobs[2].name);
    } else {
      EXPECT_EQ(TreeJob::Kind::say, jobs[2].kind);
      EXPECT_EQ(Outcome::skipped, jobs[2].outcome);
      EXPECT_NE(std::string::npos, jobs[2].message.find("links to a file outside 't'")) << jobs[2].message;
      EXPECT_EQ(Outcome::skipped, jobs[3].outcome);
    }
  }
}

// follow_links is off here, and the link is followed all the same because the user named it. The
// job has the target's folder, name and status, not those of "l.f".
TEST_F(PlanOfSurvey, AFileArgumentThatIsALinkIsAlwaysFollowed) {
  SurveyEntry& named = survey_.entries.emplace_back();
  named.path = "l.f";
  named.relative = "l.f";
  named.chosen = true;
  named.status = status(FileKind::symbolic_link, 7);
  named.target = "/elsewhere/x.f";
  named.target_status = status(FileKind::regular, 8);
  const std::vector<TreeJob> jobs = plan(false);
  ASSERT_EQ(1u, jobs.size());
  EXPECT_EQ(TreeJob::Kind::convert_in_place, jobs[0].kind);
  EXPECT_EQ("/elsewhere", jobs[0].root);
  EXPECT_EQ("x.f", jobs[0].name);
  EXPECT_EQ("/elsewhere/x.f", jobs[0].source);
}

// All three entries of inode 1 get a job: into DEST, each name needs its own copy, unlike in
// place, where the file is converted once.
TEST_F(PlanOfSurvey, IntoDestALinkStaysALinkOnlyWhenItsCopyNamesACopy) {
  file("a.f", status(FileKind::regular, 1));
  link("in.f", "a.f", "/w/t/a.f", status(FileKind::regular, 1, 1));
  link("back.f", "../t/a.f", "/w/t/a.f", status(FileKind::regular, 1, 1));
  link("out.f", "/etc/x.f", "/etc/x.f", status(FileKind::regular, 3));
  std::vector<TreeJob> jobs = plan(true);
  ASSERT_EQ(4u, jobs.size());
  EXPECT_EQ(TreeJob::Kind::convert_into, jobs[0].kind);
  EXPECT_EQ(std::vector<std::string>{"d/a.f"}, jobs[0].destinations);
  EXPECT_EQ(TreeJob::Kind::copy_link, jobs[1].kind);
  EXPECT_EQ("a.f", jobs[1].link_text);
  // Its text leaves the tree and comes back: the copy is a file, never a link to the source.
  EXPECT_EQ(TreeJob::Kind::convert_into, jobs[2].kind);
  // The name is that of the file read, not of the link "back.f".
  EXPECT_EQ("a.f", jobs[2].name);
  EXPECT_EQ(Outcome::skipped, jobs[3].outcome);
  // With follow_links the link out of the tree is converted too, read from the folder of its
  // target.
  jobs = plan(true, false, true);
  EXPECT_EQ(TreeJob::Kind::convert_into, jobs[3].kind);
  EXPECT_EQ("/etc", jobs[3].root);
}

// Five entries give four jobs, as the file that was not chosen leaves none. The link comes after
// the file it names, so it is the one left with a note and the outcome none, which is no failure.
// A file with two hard links and a FIFO are failures, since both were chosen.
TEST_F(PlanOfSurvey, InPlaceEachFileOnceAndOnlyFilesWithOneName) {
  file("a.f", status(FileKind::regular, 1));
  link("again.f", "a.f", "/w/t/a.f", status(FileKind::regular, 1));
  file("linked.f", status(FileKind::regular, 2, 2));
  file("pipe.f", status(FileKind::fifo, 3));
  file("notes.txt", status(FileKind::regular, 4), false);
  const std::vector<TreeJob> jobs = plan(false);
  ASSERT_EQ(4u, jobs.size());
  EXPECT_EQ(TreeJob::Kind::convert_in_place, jobs[0].kind);
  EXPECT_EQ(TreeJob::Kind::say, jobs[1].kind);
  EXPECT_EQ("'t/again.f': the same file as 't/a.f'", jobs[1].note);
  EXPECT_EQ(Outcome::none, jobs[1].outcome);
  EXPECT_EQ(Outcome::failed, jobs[2].outcome);
  EXPECT_NE(std::string::npos, jobs[2].message.find("2 hard links")) << jobs[2].message;
  EXPECT_EQ(Outcome::failed, jobs[3].outcome);
  EXPECT_NE(std::string::npos, jobs[3].message.find("not a regular file")) << jobs[3].message;
}

// Both files have device 1 and inode 0, which would make the second a repeat of the first. With
// identities_known off, each must get its own job, whether it is to be converted or only reported
// on.
TEST_F(PlanOfSurvey, FilesAreTakenForOneOnlyWhereTheirIdentitiesAreKnown) {
  file("a.f", status(FileKind::regular, 0));  // the statuses of a system that gives only kind and size
  file("b.f", status(FileKind::regular, 0));
  survey_.identities_known = false;
  for (const bool report_only : {false, true}) {
    PlanOptions options;
    options.report_only = report_only;
    const std::vector<TreeJob> jobs = plan_tree(survey_, options);
    ASSERT_EQ(2u, jobs.size());
    const TreeJob::Kind kind = report_only ? TreeJob::Kind::report_change : TreeJob::Kind::convert_in_place;
    EXPECT_EQ(kind, jobs[0].kind);
    EXPECT_EQ(kind, jobs[1].kind);
  }
}

// Three names share inode 1, but only "a.f" and "b.f" are chosen. They become one conversion with
// two destinations, while "A.txt" is copied unconverted and so needs a job of its own. Three links
// are no failure here, as they would be in place.
TEST_F(PlanOfSurvey, HardLinksUnderCopyOthersStayLinkedOnlyWhenTreatedAlike) {
  file("a.f", status(FileKind::regular, 1, 3));
  file("A.txt", status(FileKind::regular, 1, 3), false);
  file("b.f", status(FileKind::regular, 1, 3));
  file("fifo", status(FileKind::fifo, 2), false);
  const std::vector<TreeJob> jobs = plan(true, true);
  ASSERT_EQ(3u, jobs.size());
  EXPECT_EQ(TreeJob::Kind::convert_into, jobs[0].kind);
  EXPECT_EQ((std::vector<std::string>{"d/a.f", "d/b.f"}), jobs[0].destinations);
  EXPECT_EQ(TreeJob::Kind::copy_file, jobs[1].kind);
  EXPECT_EQ(std::vector<std::string>{"d/A.txt"}, jobs[1].destinations);
  EXPECT_EQ(Outcome::skipped, jobs[2].outcome);
  EXPECT_EQ("'t/fifo': a FIFO, not copied", jobs[2].message);
}

// The entry is already added when its inode is taken from the size, so the two get 1 and 2. They
// are different files, and only their common destination "d/a.f" brings them together: the first
// argument keeps it.
TEST_F(PlanOfSurvey, ADestinationPlannedTwiceIsWrittenOnce) {
  for (const char* path : {"x/a.f", "y/a.f"}) {
    SurveyEntry& named = survey_.entries.emplace_back();
    named.path = path;
    named.relative = "a.f";
    named.chosen = true;
    named.status = status(FileKind::regular, survey_.entries.size());
  }
  const std::vector<TreeJob> jobs = plan(true);
  ASSERT_EQ(2u, jobs.size());
  EXPECT_EQ(TreeJob::Kind::convert_into, jobs[0].kind);
  EXPECT_EQ("x", jobs[0].root);
  EXPECT_EQ(Outcome::failed, jobs[1].outcome);
  EXPECT_EQ("'d/a.f' would be written twice: 'y/a.f' left out", jobs[1].message);
}

// folder_job is the index of the job that makes the parent folder, so it has to point to an
// earlier job. "sub" is job 0 and "sub/deep" job 1, so "a.f" waits on 1 and "b.f" on 0. No entry
// exists for "sub/deep": its job comes from the path of "a.f", and it has no known status.
TEST_F(PlanOfSurvey, TheFoldersOfDestComeBeforeWhatTheyHold) {
  SurveyEntry& sub = file("sub", status(FileKind::directory, 5));
  sub.kind = SurveyEntry::Kind::folder;
  sub.status.mode = 0750;
  file("sub/deep/a.f", status(FileKind::regular, 1));
  file("sub/b.f", status(FileKind::regular, 2));
  const std::vector<TreeJob> jobs = plan(true);
  ASSERT_EQ(4u, jobs.size());
  EXPECT_EQ(TreeJob::Kind::make_directory, jobs[0].kind);
  EXPECT_EQ("d/sub", jobs[0].shown);
  EXPECT_TRUE(jobs[0].status_known);
  EXPECT_EQ(0750u, jobs[0].status.mode);
  EXPECT_EQ(TreeJob::Kind::make_directory, jobs[1].kind);
  EXPECT_EQ("d/sub/deep", jobs[1].shown);
  EXPECT_EQ(0u, jobs[1].folder_job);
  EXPECT_FALSE(jobs[1].status_known);  // the walk never met it
  EXPECT_EQ(1u, jobs[2].folder_job);
  EXPECT_EQ("sub/deep", jobs[2].folder);
  EXPECT_EQ(0u, jobs[3].folder_job);
}

// The kind of the entry decides here, not its status: the leftover has the status of an ordinary
// chosen file and is still not converted. The outcomes are the same in place and into DEST.
TEST_F(PlanOfSurvey, WhatIsNoFileOfTheTreeIsNamed) {
  SurveyEntry& left = file(".tab2fixed-x1", status(FileKind::regular, 1));
  left.kind = SurveyEntry::Kind::leftover;
  SurveyEntry& unread = file("locked", status(FileKind::directory, 2));
  unread.kind = SurveyEntry::Kind::walk_error;
  unread.error = EACCES;
  SurveyEntry& none = survey_.entries.emplace_back();
  none.kind = SurveyEntry::Kind::no_sources;
  none.path = "t";
  for (const bool to_folder : {false, true}) {
    const std::vector<TreeJob> jobs = plan(to_folder);
    ASSERT_EQ(3u, jobs.size());
    EXPECT_EQ(Outcome::none, jobs[0].outcome);
    EXPECT_NE(std::string::npos, jobs[0].message.find("left by an interrupted run")) << jobs[0].message;
    EXPECT_EQ(Outcome::failed, jobs[1].outcome);
    // Position 0 means that the message starts so; what follows is left out, since the system's
    // wording for EACCES may vary.
    EXPECT_EQ(0u, jobs[1].message.find("cannot read 't/locked': ")) << jobs[1].message;
    EXPECT_EQ(Outcome::failed, jobs[2].outcome);
  }
}

}  // namespace
}  // namespace tab2fixed
