// Removing photos from a project and moving their files to the Trash: the
// confirmations' texts, the sidebar's removals, the removal write, and the
// Trash with its undo and redo on a real freedesktop Trash.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unordered_set>

#include "IssueReporting/ErrorDescription.h"
#include "IssueReporting/IssueReporting.h"
#include "ImportClient/ImportClient.h"
#include "ProjectFeature/PhotoSelection.h"
#include "ProjectFeature/RemovalFlows.h"
#include "ProjectFeature/TrashedItemLedger.h"
#include "ProjectFixture.h"
#include "TestSupport/TestSupport.h"
#include "TrashClient/TrashClient.h"
#include "URL/FileError.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;
using namespace projectFlows;
using F = ProjectFeature;
using Event = ToastEvent::ProjectItemEvent;

// Keeps the buttons in the alert's own order, so comparing the result with a list checks position
// as well as wording: the confirming button first, Cancel second.
std::vector<std::string> labels(const F::Alert& alert) {
  std::vector<std::string> out;
  for (const auto& button : alert.buttons) out.push_back(button.label);
  return out;
}

TEST(RemovalAlerts, TextsFollowTheCountsAndWhereThePhotosComeFrom) {
  struct Case {
    std::int64_t photos, rejected;
    ApplePhotosShare share;
    std::string title, message;
  };
  // The title depends on the photo count alone, and the message on all three values. Without
  // rejected photos the message is one sentence ending in what is kept. With some, the count goes
  // in brackets and a second sentence says what remains. So {4, 1, all} gives "4 photos from the
  // project (1 rejected photo)" with a singular noun, then "They remain in the photo library."
  const std::vector<Case> cases = {
      {1, 0, ApplePhotosShare::none, "Remove Photo from Project?",
       "This removes 1 photo from the project, and keeps the underlying file on disk."},
      {3, 0, ApplePhotosShare::none, "Remove Photos from Project?",
       "This removes 3 photos from the project, and keeps the underlying files on disk."},
      {12, 3, ApplePhotosShare::some, "Remove Photos from Project?",
       "This removes 12 photos from the project (3 rejected photos). The originals remain on disk and in the "
       "photo library."},
      {5, 2, ApplePhotosShare::none, "Remove Photos from Project?",
       "This removes 5 photos from the project (2 rejected photos). The underlying files remain on disk."},
      {4, 1, ApplePhotosShare::all, "Remove Photos from Project?",
       "This removes 4 photos from the project (1 rejected photo). They remain in the photo library."},
      {1, 0, ApplePhotosShare::all, "Remove Photo from Project?",
       "This removes 1 photo from the project, and keeps it in the photo library."},
      {3, 0, ApplePhotosShare::all, "Remove Photos from Project?",
       "This removes 3 photos from the project, and keeps them in the photo library."},
      {2, 0, ApplePhotosShare::some, "Remove Photos from Project?",
       "This removes 2 photos from the project, and keeps the originals on disk and in the photo library."},
  };
  for (const auto& c : cases) {
    auto alert = removeFromProjectAlert(c.photos, c.rejected, c.share);
    EXPECT_EQ(alert.title, c.title) << c.photos;
    EXPECT_EQ(alert.message, c.message) << c.photos;
    EXPECT_EQ(labels(alert), (std::vector<std::string>{"Remove from Project", "Cancel"}));
    // Only the confirming button carries an action. Cancel is told apart by its role and its
    // action is empty.
    EXPECT_EQ(alert.buttons[0].action, F::AlertAction::confirmRemoveFromProjectButtonTapped);
    EXPECT_EQ(alert.buttons[0].role, ButtonRole::none);
    EXPECT_EQ(alert.buttons[1].role, ButtonRole::cancel);
    EXPECT_FALSE(alert.buttons[1].action);
  }
  // The first argument is the number of photos, the second how many of them come from the photo
  // library: none at 0, all when the two are equal, some in between.
  EXPECT_EQ(applePhotosShare(3, 0), ApplePhotosShare::none);
  EXPECT_EQ(applePhotosShare(3, 3), ApplePhotosShare::all);
  EXPECT_EQ(applePhotosShare(3, 1), ApplePhotosShare::some);
}

TEST(RemovalAlerts, TrashConfirmationCountsPhotosAndFiles) {
  auto one = moveToTrashAlert(1, 1);
  EXPECT_EQ(one.title, "Move File to Trash?");
  EXPECT_EQ(one.message,
            "This removes 1 photo from the project, and moves the underlying file to the Trash.\n\nThe file will be "
            "missing from any other projects that reference it.");
  // Four and six differ so that swapped counts would show. The title takes the 4, while the
  // message uses 4 for the photos and 6 for their files, as a photo can have more than one.
  auto four = moveToTrashAlert(4, 6);
  EXPECT_EQ(four.title, "Move 4 Files to Trash?");
  EXPECT_EQ(four.message,
            "This removes 4 photos from the project, and moves all 6 of their files to the Trash.\n\nThe files will "
            "be missing from any other projects that reference them.");
  EXPECT_EQ(labels(four), (std::vector<std::string>{"Move to Trash", "Cancel"}));
  EXPECT_EQ(four.buttons[0].action, F::AlertAction::confirmMoveToTrashButtonTapped);
  EXPECT_EQ(four.buttons[1].role, ButtonRole::cancel);
}

// The fixture is inherited as protected, which still lets the test bodies use its helpers, since
// each TEST_F is a class derived from this one. Trashing builds on it in the same way.
class Removal : public ::testing::Test, protected testing::ProjectFixture {};

TEST_F(Removal, CountsAndSidebarRequestsReadThePhotos) {
  auto trip = folder("file:///media/Disk/Trip/");
  auto day = folder("file:///media/Disk/Trip/Day1/");
  std::set<std::int64_t> inTrip;
  // Photos 0 and 1 go into Day1 with -1, photos 2 to 4 into Trip itself with 3. A request for Trip
  // therefore has to reach into the subfolder to find all five, and the two marked -1 are the ones
  // it counts as rejected.
  for (int n = 0; n < 5; ++n) {
    auto where = n < 2 ? day : trip;
    inTrip.insert(photo({file(where, "p" + std::to_string(n) + ".jpg")}, n < 2 ? -1 : 3));
  }
  auto other = folder("file:///media/Disk/Other/");
  auto elsewhere = photo({file(other, "x.jpg")});
  auto library = photo({asset("A1")});

  auto request = requestFolderRemoval(database, 1, RootURL::fromFileSystemPath("/media/Disk/Trip"));
  ASSERT_TRUE(request);
  EXPECT_EQ(request->ids, inTrip);
  EXPECT_EQ(request->rejectedCount, 2);
  EXPECT_EQ(request->folder, RootURL::fromFileSystemPath("/media/Disk/Trip"));
  // Follows the chain that leads to the confirmation: the requested ids give a library count of 0,
  // which makes the share none, which selects the wording about files on disk.
  EXPECT_EQ(removeFromProjectAlert(5, 2, applePhotosShare(5, applePhotosCount(database, request->ids))).message,
            "This removes 5 photos from the project (2 rejected photos). The underlying files remain on disk.");

  EXPECT_EQ(applePhotosCount(database, {elsewhere, library}), 1);
  EXPECT_EQ(applePhotosCount(database, {}), 0);
  EXPECT_FALSE(requestLightroomCollectionRemoval(database, 99));
}

TEST_F(Removal, AFolderWithoutPhotosLosesItsRowsAtOnce) {
  folder("file:///media/Disk/Empty/");
  folder("file:///media/Disk/Empty/Sub/");
  folder("file:///media/Disk/Kept/");
  // With no photo under the folder there is nothing to confirm, so the call returns no request and
  // deletes the rows itself. Both Empty and its subfolder go, and the one row left is Kept. This
  // leaves no undo step and no toast behind.
  run([&] { EXPECT_FALSE(requestFolderRemoval(database, 1, RootURL::fromFileSystemPath("/media/Disk/Empty"))); });
  EXPECT_EQ(count("SELECT count(*) FROM importFolders"), 1);
  EXPECT_FALSE(manager->canUndo());
  EXPECT_TRUE(takeToasts().empty());
}

TEST_F(Removal, RemovingFromProjectIsOneStepThatSelectsTheNextPhoto) {
  auto root = folder("file:///media/Disk/Trip/");
  std::vector<std::int64_t> all;
  for (int n = 0; n < 4; ++n) all.push_back(photo({file(root, std::to_string(n) + ".jpg")}));
  show(all, {all[1], all[2]}, all[1]);
  std::set<std::int64_t> removed{all[1], all[2]};
  // The next photo is worked out while the working set still holds the removed ones, because their
  // positions decide it. Here positions 1 and 2 go and 1 is the primary, so the choice skips 2,
  // which is going too, and lands on 3.
  auto next = primaryIdAfterRemoving(workingSet(), removed);
  EXPECT_EQ(next, all[3]);

  run([&] { EXPECT_TRUE(performRemoveFromProject(database, removed, std::nullopt, 1, next)); });
  EXPECT_EQ(ids("SELECT id FROM projectItems ORDER BY id"), (std::vector<std::int64_t>{all[0], all[3]}));
  EXPECT_EQ(workingSet().selectedIds, (WorkingSetIds{all[3]}));
  EXPECT_EQ(manager->undoActionName(), "Remove from Project");
  EXPECT_EQ(takeToasts(), (std::vector<ToastEvent>{ToastEvent::projectItem(removed, {Event::RemoveFromProject{}})}));
  // A single undo brings back both photos, which shows that the removal was recorded as one step
  // and not one per photo.
  manager->undo();
  EXPECT_EQ(count("SELECT count(*) FROM projectItems"), 4);
}

// A failing step rolls the whole write back and shows nothing.
TEST_F(Removal, AFailingStepChangesNothingAndSendsNoToast) {
  auto root = folder("file:///media/Disk/Trip/");
  auto a = photo({file(root, "a.jpg")});
  // The trigger makes the write of the new selection fail, which is why the call below passes a
  // photo to select next. Being temporary, it is visible only to the connection that created it
  // and leaves the stored schema alone.
  sql("CREATE TEMP TRIGGER failSelection BEFORE INSERT ON itemSelection BEGIN SELECT RAISE(ABORT, 'no'); END");
  ExpectedIssues issues("Removing photos from the project failed");
  run([&] { EXPECT_FALSE(performRemoveFromProject(database, {a}, std::nullopt, 1, a)); });
  EXPECT_EQ(issues.matched(), 1);
  // The photo is still there although its removal belonged to the same write: the deletion and the
  // selection succeed together or not at all.
  EXPECT_EQ(count("SELECT count(*) FROM projectItems"), 1);
  EXPECT_FALSE(manager->canUndo());
  EXPECT_TRUE(takeToasts().empty());
}

// A RAW and JPEG pair whose JPEG lies in the removed folder: the pair stays,
// and so does the folder row its JPEG refers to; the confirmed removal goes
// through instead of failing whole.
TEST_F(Removal, AFolderRowStillInUseOutlivesTheRemoval) {
  auto raws = folder("file:///media/Disk/RAW/");
  auto jpegs = folder("file:///media/Disk/JPEG/");
  auto single = photo({file(jpegs, "b.jpg")});
  auto pair = photo({file(raws, "a.nef"), file(jpegs, "a.jpg")});
  auto request = requestFolderRemoval(database, 1, RootURL::fromFileSystemPath("/media/Disk/JPEG"));
  ASSERT_TRUE(request);
  // The request leaves the pair out, although one of its two files lies in the JPEG folder.
  EXPECT_EQ(request->ids, (std::set<std::int64_t>{single}));

  run([&] { EXPECT_TRUE(performRemoveFromProject(database, request->ids, request->folder, 1, std::nullopt)); });
  EXPECT_EQ(ids("SELECT id FROM projectItems"), (std::vector<std::int64_t>{pair}));
  EXPECT_EQ(ids("SELECT id FROM importFolders ORDER BY id"), (std::vector<std::int64_t>{raws, jpegs}));

  // Once nothing refers to it, the row goes.
  run([&] { EXPECT_TRUE(performRemoveFromProject(database, {pair}, request->folder, 1, std::nullopt)); });
  // The second removal names the JPEG folder again, and its row can go now that the pair's JPEG is
  // gone. The RAW row is just as empty by then but stays, because only the folder named in the
  // call is cleaned up.
  EXPECT_EQ(ids("SELECT id FROM importFolders ORDER BY id"), (std::vector<std::int64_t>{raws}));
}

// Folder rows are otherwise not part of the undo history, but the import
// items the removal deletes refer to them: undo must bring the folder back
// before its photos (else the foreign key check rejects the replay and the
// photos are gone for good), and redo must take it away again. A pair with
// an image in another folder keeps that folder's row throughout.
TEST_F(Removal, UndoingAFolderRemovalBringsThePhotosBackWithTheirFolder) {
  auto trip = folder("file:///media/Disk/Trip/");
  auto day = folder("file:///media/Disk/Trip/Day1/");
  auto raws = folder("file:///media/Disk/RAW/");
  auto a = photo({file(trip, "a.jpg")});
  auto b = photo({file(day, "b.jpg")});
  auto pair = photo({file(raws, "c.nef"), file(day, "c.jpg")});
  auto request = requestFolderRemoval(database, 1, RootURL::fromFileSystemPath("/media/Disk/Trip"));
  ASSERT_TRUE(request);
  const auto folders = [&] { return ids("SELECT id FROM importFolders ORDER BY id"); };
  // Counts the import items whose folder row exists, since the inner join drops an item that
  // points to a missing one. With everything in place that is 4: a.jpg, b.jpg, c.nef and c.jpg.
  // After the removal, the pair's two files are left.
  const auto resolving = [&] {
    return count("SELECT count(*) FROM importItems JOIN importFolders ON importFolders.id = importItems.importFolderId");
  };
  const auto before = folders();

  EXPECT_EQ(request->ids, (std::set<std::int64_t>{a, b}));
  run([&] { EXPECT_TRUE(performRemoveFromProject(database, request->ids, request->folder, 1, std::nullopt)); });
  EXPECT_EQ(ids("SELECT id FROM projectItems"), (std::vector<std::int64_t>{pair}));
  // Trip's own row goes because a.jpg was the only item that referred to it. Day1 lies inside the
  // removed folder too, but c.jpg of the remaining pair still needs its row.
  EXPECT_EQ(folders(), (std::vector<std::int64_t>{day, raws}));

  run([&] { manager->undo(); });
  EXPECT_EQ(ids("SELECT id FROM projectItems ORDER BY id"), (std::vector<std::int64_t>{a, b, pair}));
  EXPECT_EQ(folders(), before);
  EXPECT_EQ(resolving(), 4);
  // The total of 4 does not tell which folder each item belongs to, so this checks by URL that
  // a.jpg is attached to Trip again.
  EXPECT_EQ(count("SELECT count(*) FROM importItems JOIN importFolders ON importFolders.id = importItems.importFolderId "
                  "WHERE importFolders.rootUrl = 'file:///media/Disk/Trip/'"),
            1);
  EXPECT_TRUE(manager->canRedo());

  run([&] { manager->redo(); });
  EXPECT_EQ(ids("SELECT id FROM projectItems"), (std::vector<std::int64_t>{pair}));
  EXPECT_EQ(folders(), (std::vector<std::int64_t>{day, raws}));
  EXPECT_EQ(resolving(), 2);

  // Undoing once more after the redo checks that the folder row is still restored when the step
  // has been replayed in both directions, not just the first time.
  run([&] { manager->undo(); });
  EXPECT_EQ(count("SELECT count(*) FROM projectItems"), 3);
  EXPECT_EQ(folders(), before);
  EXPECT_EQ(resolving(), 4);

  // The step's capture ends with it: later folder changes stay untracked.
  EXPECT_EQ(count("SELECT count(*) FROM temp.sqlite_master WHERE name GLOB '_undo_importFolders_*'"), 0);
}

// The photos of a folder removed as a selection, then the emptied folder
// (which makes no undo step of its own): undoing the photos' removal brings
// their folder back with them, and redo takes both away again.
TEST_F(Removal, UndoingAPhotoRemovalAfterItsEmptiedFolderWentBringsTheFolderBack) {
  auto trip = folder("file:///media/Disk/Trip/");
  auto day = folder("file:///media/Disk/Trip/Day1/");
  auto other = folder("file:///media/Disk/Other/");
  auto a = photo({file(trip, "a.jpg")});
  auto b = photo({file(day, "b.jpg")});
  auto kept = photo({file(other, "c.jpg")});
  const auto folders = [&] { return ids("SELECT id FROM importFolders ORDER BY id"); };
  // No folder is passed here, so the photos go but the rows of Trip and Day1 stay. The next call
  // finds that folder without photos and deletes both rows outside the undo history.
  run([&] { EXPECT_TRUE(performRemoveFromProject(database, {a, b}, std::nullopt, 1, std::nullopt)); });
  run([&] { EXPECT_FALSE(requestFolderRemoval(database, 1, RootURL::fromFileSystemPath("/media/Disk/Trip"))); });
  EXPECT_EQ(folders(), (std::vector<std::int64_t>{other}));

  run([&] { manager->undo(); });
  EXPECT_EQ(ids("SELECT id FROM projectItems ORDER BY id"), (std::vector<std::int64_t>{a, b, kept}));
  // The rows return under their old ids, which the restored import items need, as they refer to
  // folders by id.
  EXPECT_EQ(folders(), (std::vector<std::int64_t>{trip, day, other}));
  run([&] { manager->redo(); });
  EXPECT_EQ(ids("SELECT id FROM projectItems"), (std::vector<std::int64_t>{kept}));
  EXPECT_EQ(folders(), (std::vector<std::int64_t>{other}));
  EXPECT_EQ(count("SELECT count(*) FROM temp.sqlite_master WHERE name GLOB '_undo_importFolders_*'"), 0);
}


// The live freedesktop Trash in a temporary data home, photos on disk.
class Trashing : public Removal {
 protected:
  Trashing() : dataHome("XDG_DATA_HOME", (real() / "data").string()) {
    fs::create_directories(real() / "Photos");
    root = folder(RootURL::fromFileSystemPath((real() / "Photos").string()).rawValue());
    values.set<TrashClient>(TrashClient::liveValue());
    // The observer is replaced by a counter, so a test can tell how often a refresh was asked for.
    // The lambda holds its own shared pointer to the count, so it does not depend on the fixture's
    // member.
    values.set<ImportsObserverClient>(ImportsObserverClient{.run = {}, .refresh = [refreshes = refreshes] { ++*refreshes; }});
  }
  // Resolves symbolic links in the temporary path, so that paths built here can be compared as
  // text with the ones the code under test reports. The directory must exist, because canonical
  // throws otherwise.
  fs::path real() const { return fs::canonical(temporary.path()); }
  fs::path path(const std::string& name) const { return real() / "Photos" / name; }
  // A file on disk and its import item.
  std::int64_t disk(const std::string& name) {
    // The content of each file is its own name, which lets a test tell an original from another
    // file put in its place.
    std::ofstream(path(name)) << name;
    return file(root, name);
  }
  std::vector<TrashableFile> files(const std::set<std::int64_t>& ids) {
    return database.read([&](Connection& c) { return TrashableFile::forProjectItems(c, ids); });
  }
  std::vector<F::Action> trash(const std::set<std::int64_t>& ids) {
    std::vector<F::Action> sent;
    // The file rows are read before the move, which deletes the import items they come from. The
    // actions are collected in the order they are sent, and the tests rely on that order.
    auto rows = files(ids);
    run([&] { moveToTrash(ids, rows, [&](F::Action action) { sent.push_back(std::move(action)); }); });
    return sent;
  }
  std::vector<F::Action> undoRedo(const std::map<std::int64_t, TrashedItem>& items, bool isRedo) {
    std::vector<F::Action> sent;
    run([&] { undoMoveToTrash(items, isRedo, [&](F::Action action) { sent.push_back(std::move(action)); }); });
    return sent;
  }

  // Must be declared before dataHome: members are initialised in declaration order, and dataHome's
  // value is built from this directory's path.
  testing::TemporaryDirectory temporary;
  testing::ScopedEnvironmentVariable dataHome;
  std::int64_t root = 0;
  std::shared_ptr<int> refreshes = std::make_shared<int>(0);
};

TEST_F(Trashing, FilesGoAndTheirImportItemsGoInOneStep) {
  auto a = photo({disk("a.jpg")});
  auto b = photo({disk("b.nef"), disk("b.jpg")});
  auto kept = photo({disk("c.jpg")});
  EXPECT_EQ(trashableFileCount(database, {a, b}), 3);

  auto sent = trash({a, b});
  // The Trash locations are sent before the result. There is one record per import item, so a.jpg
  // and the pair's two files make three, while the result speaks of the two photos.
  ASSERT_EQ(sent.size(), 2u);
  const auto* recorded = std::get_if<F::trashedItemsRecorded>(&sent[0]);
  ASSERT_TRUE(recorded);
  EXPECT_EQ(recorded->items.size(), 3u);
  EXPECT_EQ(sent[1], F::Action(F::moveToTrashResult{{{a, b}, {}}}));
  for (auto name : {"a.jpg", "b.nef", "b.jpg"}) EXPECT_FALSE(fs::exists(path(name))) << name;
  EXPECT_EQ(ids("SELECT id FROM projectItems"), (std::vector<std::int64_t>{kept}));
  EXPECT_EQ(manager->undoActionName(), "Move Files to Trash");
}

TEST_F(Trashing, AThrowingMoveDeletesNothingAndFailsEveryPhoto) {
  auto a = photo({disk("a.jpg")});
  auto b = photo({disk("b.jpg")});
  values.set<TrashClient>(TrashClient{.moveToTrash = [](const std::vector<URL>&) -> TrashResult {
                                        throw std::runtime_error("no Trash");
                                      },
                                      .restoreFromTrash = {}});
  // When the move throws, no Trash location is known, so no record is sent. The only action is the
  // result, with no photo removed, both failed, and the cause appended to the message.
  auto sent = trash({a, b});
  EXPECT_EQ(sent, (std::vector<F::Action>{F::moveToTrashResult{
                      {{}, {a, b}, "The files could not be moved to the Trash: no Trash"}}}));
  EXPECT_EQ(count("SELECT count(*) FROM projectItems"), 2);
  EXPECT_FALSE(manager->canUndo());
}

// A file no trash can take stays with its photo, and the result names the
// file and the cause for the user.
TEST_F(Trashing, AFileNoTrashTakesStaysAndTheResultSaysWhich) {
  auto a = photo({disk("a.jpg")});
  auto b = photo({disk("b b.jpg")});
  const std::string refused = path("b b.jpg").string();
  values.set<TrashClient>(TrashClient::live([refused](const std::vector<URL>& urls) {
    TrashClient::RecycleOutcome outcome;
    for (const auto& url : urls) {
      if (url.fileSystemPath() == refused) {
        outcome.error = std::make_exception_ptr(FileError::fromErrno(EXDEV, refused, true));
      } else {
        outcome.newURLs.emplace(url, URL::fileURL(url.fileSystemPath() + ".trashed"));
      }
    }
    return outcome;
  }));
  auto sent = trash({a, b});
  ASSERT_FALSE(sent.empty());
  const auto* result = std::get_if<F::moveToTrashResult>(&sent.back());
  ASSERT_TRUE(result);
  EXPECT_EQ(result->result.failed, (std::set<std::int64_t>{b}));
  ASSERT_TRUE(result->result.failureMessage);
  // The expected text is put together from the same error, so it does not depend on the system's
  // wording for the code. The space in the name shows that the user sees the plain file name and
  // not its URL-encoded form.
  EXPECT_EQ(*result->result.failureMessage,
            "\u201cb b.jpg\u201d could not be moved to the Trash: " +
                describeError(std::make_exception_ptr(FileError::fromErrno(EXDEV, refused, true))) + " (" +
                std::strerror(EXDEV) + ")");
  EXPECT_TRUE(fs::exists(path("b b.jpg")));
}

// Two photos sharing one file: the failed delete puts that file back once.
TEST_F(Trashing, AFailingDeleteRestoresEachFileOnce) {
  auto shared = disk("shared.jpg");
  auto twin = database.write([&](Connection& c) {
    c.execute("INSERT INTO importItems (importBatchId, importFolderId, relativeUrl, contentType) "
              "VALUES (1, ?, 'shared.jpg', 'public.jpeg')",
              root);
    return c.lastInsertedRowID();
  });
  auto a = photo({shared});
  auto b = photo({twin});
  // Lets the files reach the Trash and then makes the database refuse the deletion, so the move
  // has to be taken back.
  sql("CREATE TEMP TRIGGER failDelete BEFORE DELETE ON importItems BEGIN SELECT RAISE(ABORT, 'locked'); END");
  auto sent = trash({a, b});
  ASSERT_EQ(sent.size(), 2u);
  ASSERT_TRUE(std::holds_alternative<F::trashedItemsRecorded>(sent[0]));
  // Two records although there is one file, since each import item gets its own. Putting files
  // back has to go by file, not by record.
  EXPECT_EQ(std::get<F::trashedItemsRecorded>(sent[0]).items.size(), 2u);
  EXPECT_EQ(sent[1], F::Action(F::moveToTrashResult{{{}, {a, b}}}));
  EXPECT_TRUE(fs::exists(path("shared.jpg")));
  EXPECT_TRUE(fs::is_empty(real() / "data" / "Trash" / "files"));
  EXPECT_EQ(count("SELECT count(*) FROM projectItems"), 2);
}

TEST_F(Trashing, UndoRestoresEveryFileAndRedoTrashesThemAgain) {
  auto a = photo({disk("a.jpg"), disk("a.nef")});
  auto b = photo({disk("b.jpg")});
  auto sent = trash({a, b});
  auto recorded = std::get<F::trashedItemsRecorded>(sent.at(0)).items;
  ASSERT_EQ(recorded.size(), 3u);

  EXPECT_TRUE(undoRedo(recorded, false).empty());
  for (auto name : {"a.jpg", "a.nef", "b.jpg"}) EXPECT_TRUE(fs::exists(path(name))) << name;
  // One refresh for the whole undo, not one for each of the three files.
  EXPECT_EQ(*refreshes, 1);

  auto redone = undoRedo(recorded, true);
  ASSERT_EQ(redone.size(), 1u);
  auto again = std::get<F::trashedItemsRecorded>(redone[0]).items;
  ASSERT_EQ(again.size(), 3u);
  for (const auto& [id, item] : recorded) {
    ASSERT_TRUE(again.count(id));
    EXPECT_EQ(again.at(id).sourceURL, item.sourceURL);
    EXPECT_TRUE(fs::exists(again.at(id).trashURL.fileSystemPath()));
  }
  for (auto name : {"a.jpg", "a.nef", "b.jpg"}) EXPECT_FALSE(fs::exists(path(name))) << name;
}

// The place of one file is taken again before the undo: that record goes, so
// the redo leaves the new file alone.
TEST_F(Trashing, AnUndoThatCannotPutAFileBackForgetsIt) {
  auto a = photo({disk("a.jpg")});
  auto b = photo({disk("b.jpg")});
  auto recorded = std::get<F::trashedItemsRecorded>(trash({a, b}).at(0)).items;
  std::ofstream(path("a.jpg")) << "a newer file";
  std::int64_t aItem = 0;
  // The records are keyed by import item id, so the id of a.jpg has to be looked up through its
  // source path.
  for (const auto& [id, item] : recorded)
    if (item.sourceURL.fileSystemPath() == path("a.jpg").string()) aItem = id;

  std::vector<F::Action> sent;
  {
    ExpectedIssues issues("from the Trash failed");
    sent = undoRedo(recorded, false);
    EXPECT_EQ(issues.matched(), 1);
  }
  // Only the file that could not be put back is reported. b.jpg was restored and keeps its record,
  // so a redo can trash it again.
  EXPECT_EQ(sent, (std::vector<F::Action>{F::trashedItemsForgotten{{aItem}}}));

  auto kept = recorded;
  kept.erase(aItem);
  auto redone = undoRedo(kept, true);
  EXPECT_EQ(std::get<F::trashedItemsRecorded>(redone.at(0)).items.size(), 1u);
  std::ifstream in(path("a.jpg"));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "a newer file");
  EXPECT_FALSE(fs::exists(path("b.jpg")));
}

// The window's ledger through a move, its undo and its redo: the redo's new
// Trash locations replace the first ones.
TEST_F(Trashing, TheLedgerHoldsTheLocationsOfTheLastMove) {
  auto a = photo({disk("a.jpg")});
  auto b = photo({disk("b.jpg")});
  TrashedItemLedger ledger;
  recordTrashedItems(ledger, std::get<F::trashedItemsRecorded>(trash({a, b}).at(0)).items);
  ASSERT_EQ(ledger.size(), 2u);
  // A copy, because recording the redo overwrites the entries with the new locations.
  const auto first = ledger;
  std::unordered_set<std::int64_t> touched;
  for (const auto& entry : ledger) touched.insert(entry.first);

  EXPECT_TRUE(undoRedo(selectTrashedItems(ledger, touched), false).empty());
  // Names taken in the Trash meanwhile make the second move land elsewhere.
  for (auto name : {"a.jpg", "b.jpg"}) std::ofstream(real() / "data" / "Trash" / "files" / name) << "other";
  auto redone = undoRedo(selectTrashedItems(ledger, touched), true);
  recordTrashedItems(ledger, std::get<F::trashedItemsRecorded>(redone.at(0)).items);

  ASSERT_EQ(ledger.size(), 2u);
  for (const auto& [id, item] : ledger) {
    EXPECT_EQ(item.sourceURL, first.at(id).sourceURL);
    // Had the names in the Trash stayed free, the second move could have reused them, and an
    // outdated ledger would look the same as an updated one.
    EXPECT_NE(item.trashURL, first.at(id).trashURL);
    EXPECT_TRUE(fs::exists(item.trashURL.fileSystemPath()));
  }
}

// Two import items of one file each get an entry; an undo naming either
// selects its own.
TEST_F(Trashing, ImportItemsOfOneFileEachGetAnEntry) {
  auto shared = disk("shared.jpg");
  auto twin = file(root, "shared.jpg");
  auto a = photo({shared});
  auto b = photo({twin});
  TrashedItemLedger ledger;
  recordTrashedItems(ledger, std::get<F::trashedItemsRecorded>(trash({a, b}).at(0)).items);
  ASSERT_EQ(ledger.size(), 2u);
  EXPECT_EQ(ledger.at(shared), ledger.at(twin));
  for (auto id : {shared, twin}) {
    auto selected = selectTrashedItems(ledger, std::set<std::int64_t>{id});
    EXPECT_EQ(selected, (TrashedItemLedger{{id, ledger.at(id)}}));
  }
  // Naming one of the two items is enough to bring the shared file back.
  EXPECT_TRUE(undoRedo(selectTrashedItems(ledger, std::set<std::int64_t>{twin}), false).empty());
  EXPECT_TRUE(fs::exists(path("shared.jpg")));
}

TEST(UndoMoveToTrash, NoRecordsNoEffect) {
  // Runs without a fixture: an empty set of records gives an empty result before a database or
  // Trash is needed.
  EXPECT_FALSE(performUndoMoveToTrash({}, false));
}

}  // namespace
}  // namespace pelora
