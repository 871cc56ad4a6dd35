// The project window's menu commands: titles and enabled states read from
// the window's current state, and what performing them sends.
#include <gtest/gtest.h>

#include "Dependencies/BuiltinDependencies.h"
#include "FeatureStore/Store.h"
#include "ProjectFeature/MainMenu/ProjectCommands.h"
#include "ProjectFeature/Primary/PrimaryFeature.h"
#include "ProjectFixture.h"
#include "TestSupport/ManualQueue.h"

namespace pelora {
namespace {

using F = ProjectFeature;

// Runs the commands against a real store. Call selectOne before makeStore, because makeStore lets
// pending work settle once, just before it builds the store.
class ProjectCommands : public ::testing::Test {
 protected:
  ProjectCommands() : project(background.poster()) {}

  // A window showing `item` whose shown photo has `images` as sources.
  std::unique_ptr<Store<F>> makeStore(std::optional<SidebarItemID> item, std::vector<SourceImage> images) {
    // State is given a default NavConfig below, so the sidebar item reaches the window through the
    // project's row, which has to be written first.
    if (item)
      project.sql("UPDATE projects SET sidebarItemId = '" + encodeJSON(*item) + "' WHERE id = 1");
    return project.run([&] {
      auto state = F::State(1, Shared<std::optional<ProjectLocation>>(std::optional<ProjectLocation>()), NavConfig(),
                            Shared<NavSession>(NavSession()), Shared<CanvasColor>(CanvasColor::middleGray),
                            Shared<PhotoGridColumns>(PhotoGridColumns()), Shared<PhotoGridMode>(PhotoGridMode::extended),
                            Shared<ZoomSettings>(ZoomSettings()), Shared<AppWindow>(AppWindow::newWindow()),
                            Shared<std::optional<TargetedDropAction>>(std::optional<TargetedDropAction>()));
      // Replaces the query for source images with one that ignores the database, so a test picks
      // their number and location without rows for them. The images are captured by value because
      // the fetch can run after this call's arguments are gone.
      state.primary->sourceImages.load(
          FetchRequest<std::vector<SourceImage>>([images](Connection&) { return images; }), project.database);
      // Background work goes first, since it produces the results that the main queue then
      // delivers. The other way round, the main queue would be advanced before they had arrived.
      background.runAll();
      std::dynamic_pointer_cast<TestScheduler>(dependency<MainQueueKey>())->advance();
      return std::make_unique<Store<F>>(std::move(state));
    });
  }
  // The row has one file even where a test passes two images to makeStore: the plural titles
  // follow the images, the selection follows this row.
  void selectOne() {
    auto root = project.folder("file:///media/Disk/");
    auto a = project.photo({project.file(root, "a.jpg")});
    project.show({a}, {a}, a);
  }
  static SourceImage image(SourceImage::Location location) {
    SourceImage source;
    source.location = location;
    return source;
  }

  // Declared before project because members are built in this order and project's constructor
  // takes the queue's poster. Destruction runs in reverse, so the queue also outlives the project.
  testing::ManualQueue background;
  testing::ProjectFixture project;
};

// The tests fill this by position, so a new field needs its place in every braced list, in shown()
// and in expectShown.
struct Shown {
  QString remove, moveToTrash, reImport;
  bool selectNone, removeOn, reject, removeFromProject, moveToTrashOn, reImportOn, toggle;
};

Shown shown(const std::optional<ProjectStoreView>& store) {
  const auto shortcut = AppShortcut::none();
  return {RemoveCommand(store, shortcut).title(),
          MoveToTrashCommand(store, shortcut).title(),
          ReImportCommand(store).title(),
          SelectNoneCommand(store, "Select None", shortcut).isEnabled(),
          RemoveCommand(store, shortcut).isEnabled(),
          RejectCommand(store, "Reject", shortcut).isEnabled(),
          RemoveFromProjectCommand(store, "Remove from Project", shortcut).isEnabled(),
          MoveToTrashCommand(store, shortcut).isEnabled(),
          ReImportCommand(store).isEnabled(),
          ToggleDebugHUDCommand(store, "Toggle Debug HUD", shortcut).isEnabled()};
}

void expectShown(const Shown& actual, const Shown& expected, const char* what) {
  EXPECT_EQ(actual.remove, expected.remove) << what;
  EXPECT_EQ(actual.moveToTrash, expected.moveToTrash) << what;
  EXPECT_EQ(actual.reImport, expected.reImport) << what;
  // Comparing the flags as one vector prints them all when one differs; both lists must keep the
  // same order.
  EXPECT_EQ(std::vector<bool>({actual.selectNone, actual.removeOn, actual.reject, actual.removeFromProject,
                               actual.moveToTrashOn, actual.reImportOn, actual.toggle}),
            std::vector<bool>({expected.selectNone, expected.removeOn, expected.reject, expected.removeFromProject,
                               expected.moveToTrashOn, expected.reImportOn, expected.toggle}))
      << what;
}

// Remove is off here because the window shows no group to remove from, while removing from the
// project stays on. Two file sources make both file titles plural.
TEST_F(ProjectCommands, AllPhotosWithOneRawAndJpegPhoto) {
  selectOne();
  auto store = makeStore(SidebarItemID::allPhotos(),
                         {image(SourceImage::Location::file), image(SourceImage::Location::file)});
  expectShown(shown(store->view()),
              {"Remove", "Move Files to Trash", "Update Metadata from Files", true, false, true, true, true, true, true},
              "all photos, RAW+JPEG");
}

// Compared with the case above, the group switches Remove on and names itself in the title, and
// the single source gives "File".
TEST_F(ProjectCommands, AGroupWithOneSingleFilePhoto) {
  selectOne();
  auto store = makeStore(SidebarItemID::group(3), {image(SourceImage::Location::file)});
  expectShown(shown(store->view()),
              {"Remove from Group", "Move File to Trash", "Update Metadata from File", true, true, true, true, true, true,
               true},
              "group, one file");
}

TEST_F(ProjectCommands, ALibraryAssetAmongTheSourcesKeepsTheTrashAway) {
  selectOne();
  // One library asset is enough to switch the trash off, although the other source is a file.
  // Reject stays on, which shows that the selection is not what disables the trash.
  auto store = makeStore(std::nullopt, {image(SourceImage::Location::file), image(SourceImage::Location::photosAsset)});
  EXPECT_FALSE(MoveToTrashCommand(store->view(), AppShortcut::none()).isEnabled());
  EXPECT_TRUE(RejectCommand(store->view(), "Reject", AppShortcut::none()).isEnabled());
}

// Titles do not depend on the selection: they still follow the group and the one image, while the
// flags drop.
TEST_F(ProjectCommands, NothingSelectedLeavesOnlyTheDebugToggle) {
  auto store = makeStore(SidebarItemID::group(3), {image(SourceImage::Location::file)});
  expectShown(shown(store->view()),
              {"Remove from Group", "Move File to Trash", "Update Metadata from File", false, false, false, false, false,
               false, true},
              "nothing selected");
}

TEST_F(ProjectCommands, WithoutAWindowEveryCommandIsOffAndInert) {
  // With no window to read, the titles fall back to the ungrouped, plural wording.
  expectShown(shown(std::nullopt),
              {"Remove", "Move Files to Trash", "Update Metadata from Files", false, false, false, false, false, false,
               false},
              "no window");
  ToggleDebugHUDCommand toggle(std::nullopt, "Toggle Debug HUD", AppShortcut::none());
  EXPECT_EQ(toggle.performIfEnabled(), KeyPressResult::ignored);
  EXPECT_TRUE(ReImportCommand(std::nullopt).shortcut().isNone());
}

TEST_F(ProjectCommands, TogglingTheDebugHUDTwiceRestoresIt) {
  auto store = makeStore(std::nullopt, {});
  // One command is performed twice. It holds a view of the store, not a copy of the flag, so the
  // second call finds true and flips it back.
  ToggleDebugHUDCommand toggle(store->view(), "Toggle Debug HUD", AppShortcut::none());
  toggle.perform();
  EXPECT_TRUE(store->state().isDebugHUDVisible);
  toggle.perform();
  EXPECT_FALSE(store->state().isDebugHUDVisible);
}

}  // namespace
}  // namespace pelora
