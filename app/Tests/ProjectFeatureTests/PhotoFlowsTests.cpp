// Re-reading files' metadata, rejecting photos and removing them from the
// group the sidebar shows.
#include <gtest/gtest.h>

#include "ProjectFeature/PhotoFlows.h"
#include "ProjectFixture.h"

namespace pelora {
namespace {

using namespace projectFlows;
using Event = ToastEvent::ProjectItemEvent;

// The project fixture is a protected base and not a member, so the tests below call its helpers
// (file, photo, show, run, sql, count, takeToasts) by their bare names. The constructor makes the
// one folder that photoOf puts its files in.
class PhotoFlows : public ::testing::Test, protected testing::ProjectFixture {
 protected:
  PhotoFlows() { root = folder("file:///media/Disk/"); }
  std::int64_t photoOf(const std::string& name, std::int64_t rating = 0) { return photo({file(root, name)}, rating); }
  // One query runs for each id, so the ratings come back in the order the ids were passed and not
  // in row order. The expected vectors below rely on that.
  std::vector<std::int64_t> ratings(const std::vector<std::int64_t>& photos) {
    std::vector<std::int64_t> out;
    for (auto id : photos) out.push_back(count("SELECT rating FROM projectItems WHERE id = " + std::to_string(id)));
    return out;
  }
  std::int64_t root = 0;
};

TEST_F(PhotoFlows, ReImportAsksForEveryFileOfThePhotos) {
  auto rawJpeg = file(root, "a.nef");
  auto jpeg = file(root, "a.jpg");
  auto pair = photo({rawJpeg, jpeg});
  auto single = photo({file(root, "b.jpg")});

  // The ids returned are those file() gave, so one photo with two files yields a set of two. That
  // size goes into the alert, which is why a single photo still gets the plural title.
  auto files = reImportFiles(database, {pair});
  EXPECT_EQ(files, (std::set<std::int64_t>{rawJpeg, jpeg})) << "import items, not photos";
  auto two = reImportAlert(static_cast<std::int64_t>(files.size()));
  EXPECT_EQ(two.title, "Update Metadata from Files?");
  EXPECT_EQ(two.message,
            "2 files will be read from disk, with new metadata stored in the project. Your edits are not affected.");
  EXPECT_EQ(two.buttons.size(), 2u);
  EXPECT_EQ(two.buttons[0].label, "Update Metadata");
  EXPECT_EQ(two.buttons[0].action, ProjectFeature::AlertAction::confirmReImportButtonTapped);
  EXPECT_EQ(two.buttons[1].label, "Cancel");
  EXPECT_EQ(two.buttons[1].role, ButtonRole::cancel);

  auto one = reImportAlert(static_cast<std::int64_t>(reImportFiles(database, {single}).size()));
  EXPECT_EQ(one.title, "Update Metadata from File?");
  // The first 17 characters are enough to check the singular "1 file".
  EXPECT_EQ(one.message.substr(0, 17), "1 file will be re");
  EXPECT_TRUE(reImportFiles(database, {}).empty());
}

TEST_F(PhotoFlows, RejectTogglesTheScopeAsOneStep) {
  auto a = photoOf("a.jpg", 3);
  auto b = photoOf("b.jpg", -1);
  auto c = photoOf("c.jpg");
  auto outside = photoOf("d.jpg", 2);
  show({a, b, c, outside}, {a, b, c}, a);

  // The scope holds the ratings 3, -1 and 0. One photo already rejected is not enough to switch
  // the command to clearing, so all three end at -1. The fourth photo is shown but not selected
  // and keeps its 2.
  run([&] { rejectPhotos(database, WorkingSetScope::selected); });
  EXPECT_EQ(ratings({a, b, c, outside}), (std::vector<std::int64_t>{-1, -1, -1, 2}));
  EXPECT_EQ(manager->undoActionName(), "Reject");
  EXPECT_EQ(takeToasts(), (std::vector<ToastEvent>{ToastEvent::projectItem({a, b, c}, {Event::SetRejected{}})}));

  // Now the whole scope is at -1, so the same call clears it. It writes 0 and not the older
  // rating: the first photo had 3 and does not get it back here.
  run([&] { rejectPhotos(database, WorkingSetScope::selected); });
  EXPECT_EQ(ratings({a, b, c}), (std::vector<std::int64_t>{0, 0, 0}));
  EXPECT_EQ(takeToasts(),
            (std::vector<ToastEvent>{ToastEvent::projectItem({a, b, c}, {Event::SetRating{std::nullopt}})}));

  // A single undo takes back the clearing for all three photos, which shows that they were written
  // as one step.
  manager->undo();
  EXPECT_EQ(ratings({a, b, c}), (std::vector<std::int64_t>{-1, -1, -1}));

  // Outside the grid only the primary photo counts.
  run([&] { rejectPhotos(database, WorkingSetScope::primary); });
  // All three are still selected and at -1, yet just the primary photo goes to 0.
  EXPECT_EQ(ratings({a, b, c}), (std::vector<std::int64_t>{0, -1, -1}));
  EXPECT_EQ(takeToasts(), (std::vector<ToastEvent>{ToastEvent::projectItem({a}, {Event::SetRating{std::nullopt}})}));
}

TEST_F(PhotoFlows, AFailingRejectChangesNothingAndSendsNoToast) {
  auto a = photoOf("a.jpg", 3);
  show({a}, {a}, a);
  // A TEMP trigger belongs to the connection that creates it, so it has to be made on the one
  // rejectPhotos writes with. It aborts every update of projectItems, which makes the write itself
  // fail.
  sql("CREATE TEMP TRIGGER failRating BEFORE UPDATE ON projectItems BEGIN SELECT RAISE(ABORT, 'no'); END");
  run([&] { EXPECT_THROW(rejectPhotos(database, WorkingSetScope::selected), DatabaseError); });
  EXPECT_EQ(ratings({a}), (std::vector<std::int64_t>{3}));
  EXPECT_FALSE(manager->canUndo());
  EXPECT_TRUE(takeToasts().empty());
}

TEST_F(PhotoFlows, RemovingFromTheShownGroupTakesOnlyItsMembers) {
  auto a = photoOf("a.jpg");
  auto b = photoOf("b.jpg");
  auto c = photoOf("c.jpg");
  show({a, b, c}, {a, b, c}, a);
  auto picks = database.write([&](Connection& conn) {
    conn.execute("INSERT INTO projectGroups (projectId, name) VALUES (1, 'Picks')");
    auto id = conn.lastInsertedRowID();
    // The third photo is selected later on but is no member, so the toast for this group must name
    // the first two alone.
    conn.execute("INSERT INTO projectGroupsItems (projectGroupId, projectItemId) VALUES (?, ?), (?, ?)", id, a, id, b);
    return id;
  });

  // None of them in another group: nothing happens.
  run([&] { removeScopeFromGroup(database, 999, WorkingSetScope::selected); });
  EXPECT_FALSE(manager->canUndo());
  EXPECT_TRUE(takeToasts().empty());

  run([&] { removeScopeFromGroup(database, picks, WorkingSetScope::selected); });
  EXPECT_EQ(count("SELECT count(*) FROM projectGroupsItems"), 0);
  EXPECT_EQ(manager->undoActionName(), "Remove from Picks");
  EXPECT_EQ(takeToasts(),
            (std::vector<ToastEvent>{ToastEvent::projectItem({a, b}, {Event::RemoveFromGroup{"Picks"}})}));
  manager->undo();
  EXPECT_EQ(count("SELECT count(*) FROM projectGroupsItems"), 2);

  // A group deleted meanwhile (its members left behind) still names its step.
  database.writeWithoutTransaction([&](Connection& conn) {
    conn.execute("PRAGMA foreign_keys = OFF");
    conn.execute("INSERT INTO projectGroupsItems (projectGroupId, projectItemId) VALUES (4242, ?)", c);
    conn.execute("PRAGMA foreign_keys = ON");
  });
  run([&] { removeScopeFromGroup(database, 4242, WorkingSetScope::selected); });
  // No projectGroups row has the id 4242, so there is no name to read and the word "Group" takes
  // its place, in the undo name and in the toast.
  EXPECT_EQ(manager->undoActionName(), "Remove from Group");
  EXPECT_EQ(takeToasts(),
            (std::vector<ToastEvent>{ToastEvent::projectItem({c}, {Event::RemoveFromGroup{"Group"}})}));
}

}  // namespace
}  // namespace pelora
