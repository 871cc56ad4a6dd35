/*
 * Sends the actions of the folders section through the whole sidebar store and checks what reaches
 * the database, the section's state, the toasts and the undo list. Locating takes two steps: the
 * button records the folder and a starting directory, then the panel's answer rewrites the import
 * folders whose files are found at the new place. Watching and revealing are tested in the same
 * way. What counts as readable on disk comes from a set of paths chosen by each test, so no real
 * files are needed. Changes in the database show in the observed state after deliver().
 */
#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Database/JSONColumn.h"
#include "IssueReporting/IssueReporting.h"
#include "ProjectModel/FolderRelocation.h"
#include "RevealInFileManager/RevealInFileManager.h"
#include "SidebarFixture.h"

namespace pelora {
namespace {

using F = SidebarFeature;
using Fo = FoldersFeature;
using Outcome = ToastEvent::LocateOutcome;

RootURL root(const std::string& path) { return RootURL::fromFileSystemPath(path); }

// Paths (without trailing "/") that the file system is made to answer as
// readable; everything else is not.
IsFileReadableKey::Value readableOnly(std::set<std::string> paths) {
  // The set is moved into the closure because the function is kept and called after this one has
  // returned.
  return [paths = std::move(paths)](const URL& url) {
    std::string path = url.fileSystemPath();
    // A folder URL may end in "/", so /P/Trip/ is looked up as /P/Trip. The root "/" is left
    // alone, or it would turn into an empty path.
    if (path.size() > 1 && path.back() == '/') path.pop_back();
    return paths.contains(path);
  };
}

// The preference under which the panel's last directory is kept. The tests write to it and expect
// the feature to clear it, so both must use the same text.
const std::string lastDirectoryKey = "folders:locate - NSOSPLastRootDirectory";

// Adds to the sidebar fixture a made-up file system, short readers for the import folders and the
// selected folder, and builders for the section's actions.
class FoldersTest : public testing::SidebarFixture {
 protected:
  // Each call replaces the whole earlier set, so a test lists every path that is to be readable.
  void readable(std::set<std::string> paths) { project.values.set<IsFileReadableKey>(readableOnly(std::move(paths))); }
  // The relative path may lead through subfolders: "Trip/r.jpg" in the import folder /P is a file
  // in /P/Trip without an import folder of its own.
  std::int64_t photoIn(std::int64_t folderId, const std::string& relative) {
    return project.photo({project.file(folderId, relative)});
  }
  // Each import folder as "<path>" or "<path> <watch>", by path.
  std::vector<std::string> folders() {
    // Joining text with NULL gives NULL in SQL, so coalesce keeps the URL of an unwatched folder
    // from being lost. The order is that of the stored URLs.
    const auto rows = project.database.read([](Connection& c) {
      return c.fetchAll<std::string>(
          "SELECT rootUrl || coalesce(' ' || watch, '') FROM importFolders ORDER BY rootUrl");
    });
    std::vector<std::string> lines;
    for (const auto& row : rows) {
      // Splits at the first space, which works as long as the stored URL itself has none; a space
      // in a folder's name must be stored encoded.
      const auto space = row.find(' ');
      const auto text = row.substr(0, space);
      // The rest keeps its leading space, so a watched folder reads "/P/Trip active". Without a
      // space, substr has already returned the whole row.
      lines.push_back(RootURL::fromRawValue(text)->path() + (space == std::string::npos ? "" : row.substr(space)));
    }
    return lines;
  }
  // Writes the selected sidebar item straight into the project, so that no navigation action is
  // needed before the store is made.
  void storeFolderItem(const std::string& path) {
    project.database.write([&](Connection& c) {
      c.execute("UPDATE projects SET sidebarItemId = ? WHERE id = 1",
                encodeColumnJSON(SidebarItemID::folder(root(path))));
    });
  }
  std::optional<RootURL> storedFolder() {
    return project.database.read([](Connection& c) { return NavConfig::selectedFolder(c); });
  }
  // Opens the preference anew on each call. A test can thus compare what is stored with the value
  // that the section's state holds.
  Shared<std::optional<Data>> rememberedDirectory() {
    return project.run(
        [] { return Shared<std::optional<Data>>(SharedKey::preference(lastDirectoryKey), std::nullopt); });
  }
  // Wraps an action of the section in the sidebar's action, as the store under test is that of the
  // whole sidebar. It shares its name with the reader above and differs by its argument.
  static F::Action folders(Fo::Action action) { return F::folders{std::move(action)}; }
  static F::Action picked(const std::string& path) {
    return folders(Fo::locatePickerResponse{Fo::PickedURLs{{URL::fileURL(path, true)}}});
  }
  // The three values belong together: a folder left in locating would let a late answer act on it.
  static void expectPanelClosed(const Fo::State& state) {
    EXPECT_EQ(state.locating, std::nullopt);
    EXPECT_EQ(state.locatePickerDirectory, std::nullopt);
    EXPECT_FALSE(state.isLocatePickerPresented);
  }
  // SQLite's running count of rows inserted, updated or deleted on the connection. Only the
  // difference between two readings has a meaning.
  std::int64_t totalChanges() {
    return project.database.read([](Connection& c) { return *c.fetchOne<std::int64_t>("SELECT total_changes()"); });
  }
};

TEST_F(FoldersTest, TheFolderFilesFollowTheDatabase) {
  auto store = makeStore();
  EXPECT_TRUE(store->state().folders.folderFiles.get().files.empty());
  const auto trip = project.folder(root("/P/Trip").rawValue());
  photoIn(trip, "a.jpg");
  // The state follows the database by observation, so the new folder and photo show up after this
  // call.
  deliver();
  const auto& files = store->state().folders.folderFiles.get();
  ASSERT_EQ(files.files.size(), 1u);
  EXPECT_EQ(files.files[0].folder, root("/P/Trip"));
  ASSERT_EQ(files.folders.size(), 1u);
  ASSERT_NE(files.tree().node(root("/P/Trip")), nullptr);
  store->finish();
}

TEST_F(FoldersTest, LocatingOpensAtTheNearestReadableFolderAndForgetsTheRememberedOne) {
  struct Case {
    const char* name;
    std::set<std::string> readable;
    std::optional<RootURL> directory;
  };
  // The search starts at the folder itself and climbs to the first readable parent. With just /P
  // and / readable, /P/Trip/Day 1 and /P/Trip are passed over and /P is chosen. With nothing
  // readable there is no starting directory, but the panel still opens.
  const std::vector<Case> cases = {
      {"the folder is still there", {"/P/Trip/Day 1", "/P/Trip", "/P"}, root("/P/Trip/Day 1")},
      {"only a grandparent is left", {"/P", "/"}, root("/P")},
      {"only the file-system root", {"/"}, root("/")},
      {"nothing is readable", {}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    readable(c.readable);
    // Stores a directory first, since its removal could not be seen otherwise.
    rememberedDirectory().set(Data(std::string_view("/Elsewhere")));
    auto store = makeStore();
    store->send(folders(Fo::locateButtonTapped{root("/P/Trip/Day 1")}));
    const auto& state = store->state().folders;
    EXPECT_EQ(state.locating, root("/P/Trip/Day 1"));
    EXPECT_EQ(state.locatePickerDirectory, c.directory);
    EXPECT_TRUE(state.isLocatePickerPresented);
    // Checked both in the state and through a handle of its own, so that clearing just one of them
    // would fail.
    EXPECT_EQ(state.lastDirectory.get(), std::nullopt);
    EXPECT_EQ(rememberedDirectory().get(), std::nullopt);
    store->finish();
  }
}

TEST_F(FoldersTest, CancellingOrAnsweringWithoutAUsableFolderClosesThePanelAndWritesNothing) {
  const auto trip = project.folder(root("/P/Trip").rawValue());
  photoIn(trip, "a.jpg");
  // The file is there at the new place, so an answer accepted by mistake would find it and write.
  readable({"/Q/Trip/a.jpg"});
  auto store = makeStore();
  // Read after the setup, whose own inserts would otherwise count as changes.
  const auto before = totalChanges();
  const std::vector<std::pair<const char*, Fo::Action>> endings = {
      {"cancelled", Fo::locatePickerCancelled{}},
      {"nothing chosen", Fo::locatePickerResponse{Fo::PickedURLs{}}},
      {"not a file URL", Fo::locatePickerResponse{Fo::PickedURLs{{URL::fromString("https://example.com/Q/Trip/").value()}}}},
  };
  for (const auto& [name, ending] : endings) {
    SCOPED_TRACE(name);
    // Every ending closes the panel and forgets the folder, so each round has to open it again.
    store->send(folders(Fo::locateButtonTapped{root("/P/Trip")}));
    store->send(folders(ending));
    expectPanelClosed(store->state().folders);
  }
  // An answer with no folder being located changes nothing either.
  store->send(picked("/Q/Trip"));
  {
    store->send(folders(Fo::locateButtonTapped{root("/P/Trip")}));
    // The failure must be reported exactly once and close the panel like a cancellation.
    ExpectedIssues issues("The panel could not open");
    store->send(folders(Fo::locatePickerResponse{Fo::PickerFailure{"The panel could not open"}}));
    EXPECT_EQ(issues.matched(), 1);
    expectPanelClosed(store->state().folders);
  }
  EXPECT_EQ(totalChanges(), before);
  EXPECT_EQ(folders(), std::vector<std::string>{"/P/Trip"});
  EXPECT_TRUE(project.takeToasts().empty());
  EXPECT_EQ(undoNames(), std::vector<std::string>{});
  store->finish();
}

// /P/ holds Trip/r.jpg directly; /P/Trip/Day 1/ holds a.jpg and b.jpg;
// /P/Trip/Lost/ holds z.jpg. The user says /P/Trip/ is now /Q/Trip/.
struct RelocationCase {
  const char* name;
  // The paths that exist at the new place; everything else counts as not found there.
  std::set<std::string> readable;
  Outcome outcome;
  // Listed in the order of the stored root URLs, as folders() returns them.
  std::vector<std::string> foldersAfter;
  const char* selectedAfter;
};
void PrintTo(const RelocationCase& c, std::ostream* os) { *os << c.name; }

class FoldersRelocationTest : public FoldersTest, public ::testing::WithParamInterface<RelocationCase> {};

TEST_P(FoldersRelocationTest, TheRelocationIsWrittenInOneGoAndItsOutcomeToasted) {
  const auto& c = GetParam();
  // /P/Trip is not an import folder itself. The file r.jpg below it belongs to /P, so a relocation
  // of /P/Trip has to take it out of /P into an import folder of its own, while Day 1 and Lost can
  // move whole.
  const auto p = project.folder(root("/P").rawValue());
  const auto day = project.folder(root("/P/Trip/Day 1").rawValue());
  const auto lost = project.folder(root("/P/Trip/Lost").rawValue());
  photoIn(p, "Trip/r.jpg");
  photoIn(day, "a.jpg");
  photoIn(day, "b.jpg");
  photoIn(lost, "z.jpg");
  // The selected folder lies inside the relocated one, so the selection has to move along with it
  // when its files are found.
  storeFolderItem("/P/Trip/Day 1");
  readable(c.readable);
  auto store = makeStore();

  store->send(folders(Fo::locateButtonTapped{root("/P/Trip")}));
  // The panel reports that it has closed before its answer comes. The folder being located must
  // outlast this, or the answer below would do nothing.
  store->send(folders(Fo::locatePickerIsPresented{false}));
  store->send(picked("/Q/Trip"));
  deliver();
  expectPanelClosed(store->state().folders);
  const auto toasts = project.takeToasts();
  ASSERT_EQ(toasts.size(), 1u);
  EXPECT_EQ(toasts[0], ToastEvent::locating(c.outcome));
  EXPECT_EQ(folders(), c.foldersAfter);
  EXPECT_EQ(storedFolder(), root(c.selectedAfter));
  // Not an undo step.
  EXPECT_EQ(undoNames(), std::vector<std::string>{});
  store->finish();
}

// One readable file is enough for a whole import folder: in "all found" b.jpg isn't listed, yet it
// counts, giving 1 + 2 + 1 = 4. With only Lost not found the result is 3 located and 1 left, and
// Lost keeps its old path. /P stays in the list even after its one file has moved out.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, FoldersRelocationTest,
    ::testing::Values(
        RelocationCase{"nothing found", {}, Outcome::nothingFound(), {"/P", "/P/Trip/Day 1", "/P/Trip/Lost"},
                       "/P/Trip/Day 1"},
        // One split-off item plus the two files of the moved folder.
        RelocationCase{"all found",
                       {"/Q/Trip/r.jpg", "/Q/Trip/Day 1/a.jpg", "/Q/Trip/Lost/z.jpg"},
                       Outcome::located(4),
                       {"/P", "/Q/Trip", "/Q/Trip/Day 1", "/Q/Trip/Lost"},
                       "/Q/Trip/Day 1"},
        RelocationCase{"one folder not found",
                       {"/Q/Trip/r.jpg", "/Q/Trip/Day 1/b.jpg"},
                       Outcome::locatedPartly(3, 1),
                       {"/P", "/P/Trip/Lost", "/Q/Trip", "/Q/Trip/Day 1"},
                       "/Q/Trip/Day 1"}),
    [](const auto& info) {
      // GoogleTest allows no spaces in test names, so "all found" becomes "allfound". The names
      // must still differ once the spaces are gone.
      std::string name = info.param.name;
      std::erase(name, ' ');
      return name;
    });

TEST_F(FoldersTest, AFailingRelocationWriteIsOneIssueWithoutToastAndChangesNothing) {
  const auto trip = project.folder(root("/P/Trip").rawValue());
  photoIn(trip, "a.jpg");
  // The trigger makes the database refuse any change of a root URL, so the file is found but the
  // write fails.
  project.sql("CREATE TRIGGER refuse BEFORE UPDATE OF rootUrl ON importFolders "
              "BEGIN SELECT RAISE(ABORT, 'relocation refused'); END");
  readable({"/Q/Trip/a.jpg"});
  auto store = makeStore();
  store->send(folders(Fo::locateButtonTapped{root("/P/Trip")}));
  {
    ExpectedIssues issues("relocation refused");
    store->send(picked("/Q/Trip"));
    EXPECT_EQ(issues.matched(), 1);
  }
  expectPanelClosed(store->state().folders);
  EXPECT_EQ(folders(), std::vector<std::string>{"/P/Trip"});
  EXPECT_TRUE(project.takeToasts().empty());
  store->finish();
}

TEST_F(FoldersTest, WatchingFollowsTheEnclosingFolderRules) {
  const auto trip = project.folder(root("/P/Trip").rawValue());
  // Starts with a watched folder that has an unwatched import folder inside it.
  project.sql("UPDATE importFolders SET watch = 'active' WHERE id = " + std::to_string(trip));
  project.folder(root("/P/Trip/Day 1").rawValue());
  auto store = makeStore();
  struct Step {
    const char* name;
    Fo::Action action;
    std::vector<std::string> after;
  };
  // The steps build on each other, each starting from the folders the one before it left. A watch
  // covers everything below it, so a folder inside a watched or paused one gets none of its own,
  // and a watch on the outer folder clears the inner one. Stopping removes the watch but keeps the
  // import folder. Of several folders chosen in the panel just the first is taken, so /W/Other
  // does not appear.
  const std::vector<Step> steps = {
      {"inside a watched folder: nothing changes",
       Fo::watchButtonTapped{root("/P/Trip/Day 1"), FolderWatch::active},
       {"/P/Trip active", "/P/Trip/Day 1"}},
      {"the outer folder takes over the inner's watch",
       Fo::watchButtonTapped{root("/P"), FolderWatch::active},
       {"/P active", "/P/Trip", "/P/Trip/Day 1"}},
      {"paused", Fo::watchButtonTapped{root("/P"), FolderWatch::paused}, {"/P paused", "/P/Trip", "/P/Trip/Day 1"}},
      {"chosen in the panel, inside a paused folder",
       Fo::watchPickerResponse{Fo::PickedURLs{{URL::fileURL("/P/Trip", true)}}},
       {"/P paused", "/P/Trip", "/P/Trip/Day 1"}},
      {"stopped", Fo::watchButtonTapped{root("/P"), std::nullopt}, {"/P", "/P/Trip", "/P/Trip/Day 1"}},
      {"chosen in the panel, a folder without photos is added",
       Fo::watchPickerResponse{Fo::PickedURLs{{URL::fileURL("/W/New", true), URL::fileURL("/W/Other", true)}}},
       {"/P", "/P/Trip", "/P/Trip/Day 1", "/W/New active"}},
      {"chosen in the panel, not a file URL",
       Fo::watchPickerResponse{Fo::PickedURLs{{URL::fromString("https://example.com/W/").value()}}},
       {"/P", "/P/Trip", "/P/Trip/Day 1", "/W/New active"}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    // Opens the panel before each step, so a panel answer always meets an open panel.
    store->send(folders(Fo::addWatchedFolderButtonTapped{}));
    EXPECT_TRUE(store->state().folders.isWatchPickerPresented);
    store->send(folders(step.action));
    EXPECT_EQ(folders(), step.after);
  }
  // The last step was an answer without a usable folder, and that closes the panel too.
  EXPECT_FALSE(store->state().folders.isWatchPickerPresented);
  {
    ExpectedIssues issues("no folder panel");
    store->send(folders(Fo::watchPickerResponse{Fo::PickerFailure{"no folder panel"}}));
    EXPECT_EQ(issues.matched(), 1);
  }
  EXPECT_FALSE(store->state().folders.isWatchPickerPresented);
  // Watches are not undo steps and show no toast.
  EXPECT_EQ(undoNames(), std::vector<std::string>{});
  EXPECT_TRUE(project.takeToasts().empty());
  store->finish();
}

TEST_F(FoldersTest, RevealInFileManagerRevealsTheFolder) {
  struct Revealed {
    std::mutex mutex;
    std::vector<std::vector<URL>> urls;
  };
  // The effect keeps its own reference to the record and may run on another thread, hence the
  // shared pointer and the mutex.
  auto revealed = std::make_shared<Revealed>();
  project.values.set<RevealInFileManagerKey>(RevealInFileManagerEffect{[revealed](std::vector<URL> urls) {
    std::lock_guard lock(revealed->mutex);
    revealed->urls.push_back(std::move(urls));
  }});
  auto store = makeStore();
  store->send(folders(Fo::revealInFileManagerButtonTapped{root("/P/Trip Day")}));
  // Comes before the check so that the effect is done when its record is read.
  store->finish();
  std::lock_guard lock(revealed->mutex);
  ASSERT_EQ(revealed->urls.size(), 1u);
  ASSERT_EQ(revealed->urls[0].size(), 1u);
  // The folder is passed as a directory URL, with a "/" at the end and the space encoded as %20.
  EXPECT_EQ(revealed->urls[0][0].absoluteString(), "file:///P/Trip%20Day/");
}

}  // namespace
}  // namespace pelora
