/*
 * Checks the menus of a folder row and of the Folders row: which entries appear, which are
 * disabled and which action they send. Cases describe files and folders in small local structs,
 * state() turns these into a feature state, and lines() flattens the resulting menu into strings
 * that can be compared. The fixture fixes the home folder and user through environment variables
 * before a test and restores them afterwards.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "SidebarFeatureViews/FolderMenus.h"

namespace pelora {
namespace {

using F = FoldersFeature;
using Unavailability = FolderTree::Unavailability;

RootURL root(const std::string& path) { return RootURL::fromFileSystemPath(path); }

// The home folder is /home/u and the user u while a test runs, whatever the
// machine's.
class FolderMenus : public ::testing::Test {
 protected:
  void SetUp() override {
    // A variable that is not set has no value to save, so it is left out of saved_.
    for (const char* name : {"HOME", "USER"})
      if (const char* value = std::getenv(name)) saved_.emplace_back(name, value);
    // The last argument asks setenv to overwrite; with 0 a HOME that already exists would stay in
    // force.
    setenv("HOME", "/home/u", 1);
    setenv("USER", "u", 1);
  }
  void TearDown() override {
    // Both are removed before the saved values return, so a variable that was not set before the
    // test ends up unset again.
    unsetenv("HOME");
    unsetenv("USER");
    for (const auto& [name, value] : saved_) setenv(name.c_str(), value.c_str(), 1);
  }

 private:
  // Holds copies of the values, because the memory getenv points to may change once setenv is
  // called.
  std::vector<std::pair<std::string, std::string>> saved_;
};

// The defaults let a case give only what matters: {"/P/W"} is an unwatched folder that is not
// offline.
struct Folder {
  const char* path;
  std::optional<FolderWatch> watch = std::nullopt;
  bool offline = false;
};
// The two paths differ when the file lies below its anchor, as in {"/P/W/Sub", "/P/W"}.
struct File {
  const char* folder;
  const char* anchor;
  std::optional<Unavailability> unavailability = std::nullopt;
};

// Fills in nothing but folderFiles, so the menus under test work from the files and folders of the
// case, with the rest of the state at its defaults.
F::State state(const std::vector<File>& files, const std::vector<Folder>& folders) {
  std::vector<FolderTree::File> treeFiles;
  for (const auto& f : files) treeFiles.push_back({root(f.folder), root(f.anchor), f.unavailability});
  std::vector<FolderTree::Folder> treeFolders;
  for (const auto& f : folders) treeFolders.push_back({root(f.path), f.watch, f.offline});
  F::State s;
  s.folderFiles = SharedFetch<FolderFiles>(FolderFiles(std::move(treeFiles), std::move(treeFolders)));
  return s;
}

// One line per entry: its title, "(off)" when disabled, "(destructive)";
// "--" for a divider.
std::vector<std::string> lines(const std::vector<FoldersMenuItem>& items) {
  std::vector<std::string> out;
  for (const auto& item : items) {
    if (item.isSeparator) {
      out.push_back("--");
      continue;
    }
    // The marks are added in a fixed order, "(off)" before "(destructive)", and expected strings
    // have to follow it.
    std::string line = item.title;
    if (!item.enabled) line += " (off)";
    if (item.role == MenuItemRole::destructive) line += " (destructive)";
    out.push_back(line);
  }
  return out;
}

// The remove text already contains the mark that lines() adds, as the entry is destructive
// wherever it is expected. The others are bare titles, to which a case appends " (off)" when
// needed.
const std::string show = "Show in File Manager", add = "Add Images from this Folder\u2026",
                  locate = "Update Folder Location\u2026", watchItem = "Watch Folder",
                  remove = "Remove from Project (destructive)";

TEST_F(FolderMenus, TheFolderRowMenuFollowsTheFoldersNode) {
  struct Case {
    const char* name;
    std::vector<File> files;
    std::vector<Folder> folders;
    const char* folder;
    // Handed to the menu as an argument, so a case can say whether the folder is on disk without
    // creating it.
    bool exists;
    std::vector<std::string> items;
  };
  const auto active = FolderWatch::active, paused = FolderWatch::paused;
  // Files under both /home/u and /opt give the tree a home node and a disk node to open the menu
  // on.
  const std::vector<File> homeAndComputer = {{"/home/u/Pictures", "/home/u/Pictures"}, {"/opt/shots", "/opt/shots"}};
  // The sums in the names count files directly in the folder plus files below it, so a file in
  // /P/W/Sub makes /P/W "0 + 1". A watched or paused folder offers the new location only when one
  // of the two is above zero; an unwatched one offers it even at 0 + 0, and the home and disk
  // nodes do not. Dividers stay when the group between them is empty, hence two in a row inside a
  // watched folder. Offline or gone from disk, a folder keeps only the location and remove entries
  // enabled.
  const std::vector<Case> cases = {
      {"an unwatched folder with files", {{"/P/Trip", "/P/Trip"}}, {{"/P/Trip"}}, "/P/Trip", true,
       {show, add, locate, "--", watchItem, "--", remove}},
      {"an unwatched folder at 0 + 0", {}, {{"/P/Empty"}}, "/P/Empty", true,
       {show, add, locate, "--", watchItem, "--", remove}},
      {"a volume", {{"/media/u/Card/DCIM", "/media/u/Card/DCIM"}}, {{"/media/u/Card/DCIM"}}, "/media/u/Card/DCIM",
       true, {show, add, locate, "--", watchItem, "--", remove}},
      {"watched at 0 + 0", {}, {{"/P/W", active}}, "/P/W", true, {show, add, "--", "Stop Watching", "--", remove}},
      {"watched at 1 + 0", {{"/P/W", "/P/W"}}, {{"/P/W", active}}, "/P/W", true,
       {show, add, locate, "--", "Stop Watching", "--", remove}},
      {"watched at 0 + 1", {{"/P/W/Sub", "/P/W"}}, {{"/P/W", active}, {"/P/W/Sub"}}, "/P/W", true,
       {show, add, locate, "--", "Stop Watching", "--", remove}},
      {"paused at 0 + 0", {}, {{"/P/W", paused}}, "/P/W", true,
       {show, add, "--", "Resume Watching", "Stop Watching", "--", remove}},
      {"paused at 1 + 0", {{"/P/W", "/P/W"}}, {{"/P/W", paused}}, "/P/W", true,
       {show, add, locate, "--", "Resume Watching", "Stop Watching", "--", remove}},
      {"inside a watched folder", {{"/P/W/Sub", "/P/W"}}, {{"/P/W", active}, {"/P/W/Sub"}}, "/P/W/Sub", true,
       {show, add, locate, "--", "--", remove}},
      {"inside a paused folder", {{"/P/W/Sub", "/P/W"}}, {{"/P/W", paused}, {"/P/W/Sub"}}, "/P/W/Sub", true,
       {show, add, locate, "--", "--", remove}},
      {"the home node", homeAndComputer, {}, "/home/u", true, {show, add, "--", "--", remove}},
      {"the home node, watched", homeAndComputer, {{"/home/u", active}}, "/home/u", true,
       {show, add, "--", "Stop Watching", "--", remove}},
      {"the disk node", homeAndComputer, {}, "/", true, {show, add, "--", "--", remove}},
      {"an offline volume",
       {{"/media/u/Card/DCIM", "/media/u/Card/DCIM", Unavailability::volumeOffline}},
       {{"/media/u/Card/DCIM", std::nullopt, true}},
       "/media/u/Card/DCIM",
       true,
       {show + " (off)", add + " (off)", locate, "--", watchItem + " (off)", "--", remove}},
      {"a folder gone from disk", {{"/P/Trip", "/P/Trip"}}, {{"/P/Trip"}}, "/P/Trip", false,
       {show + " (off)", add + " (off)", locate, "--", watchItem + " (off)", "--", remove}},
      {"missing files only", {{"/P/Trip", "/P/Trip", Unavailability::fileMissing}}, {{"/P/Trip"}}, "/P/Trip", true,
       {show, add, locate, "--", watchItem, "--", remove}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto s = state(c.files, c.folders);
    EXPECT_EQ(lines(folderRowMenu(s, root(c.folder), c.exists)), c.items);
    // Takes the expected answer from the case's own menu, so the rule and the entry cannot drift
    // apart. The rule is not told whether the folder exists, and a folder gone from disk can still
    // be given a new location.
    const bool offersLocate = std::find(c.items.begin(), c.items.end(), locate) != c.items.end();
    EXPECT_EQ(FolderRowMenu::canUpdateLocation(s, root(c.folder)), offersLocate);
  }
}

TEST_F(FolderMenus, TheEntriesSendTheirActionsWithTheRowsFolder) {
  const RootURL folder = root("/P/W");
  using Actions = std::vector<std::optional<F::Action>>;
  // Dividers are skipped, so the position in the result is the entry's place among the real
  // entries, not its index in the menu.
  auto actions = [](const std::vector<FoldersMenuItem>& items) {
    Actions out;
    for (const auto& item : items)
      if (!item.isSeparator) out.push_back(item.action);
    return out;
  };
  EXPECT_EQ(actions(folderRowMenu(state({{"/P/W", "/P/W"}}, {{"/P/W"}}), folder, true)),
            (Actions{F::revealInFileManagerButtonTapped{folder}, F::importFromFolderButtonTapped{folder},
                     F::locateButtonTapped{folder}, F::watchButtonTapped{folder, FolderWatch::active},
                     F::removeFromProjectButtonTapped{folder}}));
  // Resuming sends the same action and value as starting to watch. Stopping sends that action with
  // no value, so the optional alone tells the two apart.
  EXPECT_EQ(actions(folderRowMenu(state({{"/P/W", "/P/W"}}, {{"/P/W", FolderWatch::paused}}), folder, true)),
            (Actions{F::revealInFileManagerButtonTapped{folder}, F::importFromFolderButtonTapped{folder},
                     F::locateButtonTapped{folder}, F::watchButtonTapped{folder, FolderWatch::active},
                     F::watchButtonTapped{folder, std::nullopt}, F::removeFromProjectButtonTapped{folder}}));
  // With no files in the watched folder the location entry is missing, and so is its action.
  EXPECT_EQ(actions(folderRowMenu(state({}, {{"/P/W", FolderWatch::active}}), folder, true)),
            (Actions{F::revealInFileManagerButtonTapped{folder}, F::importFromFolderButtonTapped{folder},
                     F::watchButtonTapped{folder, std::nullopt}, F::removeFromProjectButtonTapped{folder}}));
}

TEST_F(FolderMenus, TheRulesReadTheCurrentFolderFilesEachTime) {
  // The same state is asked twice. It first holds a watched folder without files, at 0 + 0; then
  // its folder files are replaced by a set with one file, and the answer must turn. A result kept
  // from the first call would fail here.
  auto s = state({}, {{"/P/W", FolderWatch::active}});
  EXPECT_FALSE(FolderRowMenu::canUpdateLocation(s, root("/P/W")));
  s.folderFiles = SharedFetch<FolderFiles>(FolderFiles({{root("/P/W"), root("/P/W"), std::nullopt}},
                                                       {{root("/P/W"), FolderWatch::active, false}}));
  EXPECT_TRUE(FolderRowMenu::canUpdateLocation(s, root("/P/W")));
}

TEST_F(FolderMenus, TheFoldersRowMenu) {
  const auto items = foldersRowMenu(F::State());
  EXPECT_EQ(lines(items), (std::vector<std::string>{"Add Images from Files\u2026", "--", "Add Watched Folder\u2026"}));
  EXPECT_EQ(items[0].action, F::Action(F::importFilesButtonTapped{}));
  // Index 1 is the divider, so the second entry is at index 2.
  EXPECT_EQ(items[2].action, F::Action(F::addWatchedFolderButtonTapped{}));
}

}  // namespace
}  // namespace pelora
