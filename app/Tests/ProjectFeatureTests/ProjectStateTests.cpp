// The state of a project window: what it shows before its queries deliver,
// the shared values its children hold together, its equality, and the
// toolbar's lists of exports and imports.
#include <gtest/gtest.h>

#include "AppWindowFeature/AppWindowFeature.h"
#include "Dependencies/BuiltinDependencies.h"
#include "EmptyStateFeature/EmptyStateFeature.h"
#include "ExportFeature/ExportFeature.h"
#include "ImportingFeature/ImportDialogFeature/ImportDialogFeature.h"
#include "ImportingFeature/ImportingFeature.h"
#include "ProjectFeature/Primary/PrimaryFeature.h"
#include "ProjectFeature/ProjectFeature.h"
#include "ProjectFixture.h"
#include "SettingsModel/ImportSources.h"
#include "SettingsModel/SettingsDatabase.h"
#include "SidebarFeature/SidebarFeature.h"
#include "TestSupport/ManualQueue.h"
#include "ToolbarPanelFeature/ToolbarPanelFeature.h"

namespace pelora {
namespace {

using F = ProjectFeature;

// Builds window states from shared values that the fixture keeps, so a test can change one from
// outside or see what a child changed. Database reads wait in a manual queue, which lets a test
// look at a state both before and after its queries deliver.
class ProjectState : public ::testing::Test {
 protected:
  ProjectState() : project(background.poster()) {}

  // Opens project 1 inside project.run so that the state is built with the fixture's dependencies.
  // The app window and the drop action are new at each call, while the other shared values are the
  // fixture's own and would be common to two states made in one test.
  F::State make(NavConfig navConfig = {}) {
    return project.run([&] {
      return F::State(1, openedProject, std::move(navConfig), navSession, canvasColor, gridColumns, gridMode,
                      zoomSettings, Shared<AppWindow>(AppWindow::newWindow()),
                      Shared<std::optional<TargetedDropAction>>(std::optional<TargetedDropAction>()));
    });
  }
  // The order matters: the background queue first runs the reads, and the main queue's scheduler
  // then hands their results to the state. The main queue dependency has to be a TestScheduler,
  // since the cast's result is used directly.
  void deliver() {
    background.runAll();
    project.run([] { std::dynamic_pointer_cast<TestScheduler>(dependency<MainQueueKey>())->advance(); });
  }

  // Declared before the project fixture, whose constructor takes this queue's poster; members are
  // built in the order of their declaration.
  testing::ManualQueue background;
  testing::ProjectFixture project;
  Shared<std::optional<ProjectLocation>> openedProject{std::optional<ProjectLocation>()};
  Shared<NavSession> navSession{NavSession(ProjectMode::grid)};
  Shared<CanvasColor> canvasColor{CanvasColor::middleGray};
  Shared<PhotoGridColumns> gridColumns{PhotoGridColumns()};
  Shared<PhotoGridMode> gridMode{PhotoGridMode::extended};
  Shared<ZoomSettings> zoomSettings{ZoomSettings()};
};

TEST_F(ProjectState, TheEmptyStateOffersTheImportDialogsSourcesAsThePickerSeesThem) {
  DatabaseConfiguration configuration = settingsDatabaseConfiguration();
  // Observations of the settings database go through the same queue as the project's, so deliver()
  // also brings in changes to the import sources.
  configuration.observationExecutor = background.poster();
  Database settings = Database::inMemory(std::move(configuration));
  // The tables must exist before make() builds a state that queries them.
  settingsDatabaseMigrator().migrate(settings);
  project.values.set<SettingsDatabaseKey>(settings);
  auto state = make();
  EXPECT_TRUE(state.primary->emptyState->sources.get().empty());

  // Written after the state was made, so the source can reach it only by observation of the
  // database, not by a first read.
  const ImportSource photos = settings.write([](Connection& c) { return insertPhotosLibrarySource(c); });
  deliver();
  // The dialog and the empty state follow the same table, but the empty state holds each source in
  // the picker's form: the row's raw id, a title and the kind of catalog.
  ASSERT_EQ(state.importing->dialog->sources.get().size(), 1u);
  EXPECT_EQ(state.primary->emptyState->sources.get(),
            (std::vector<CatalogPickerSource>{{photos.id.rawValue, "Photo Library", CatalogSource::photosLibrary()}}));
}

// The navigation passed in fills the time before the project's row is read, for the window and its
// primary area alike. After that the row decides, even when it stores nothing: group 7 gives way
// to the default configuration.
TEST_F(ProjectState, ShowsTheGivenNavigationAndNoPhotosUntilTheQueriesDeliver) {
  auto root = project.folder("file:///media/Disk/");
  auto a = project.photo({project.file(root, "a.jpg")});
  auto b = project.photo({project.file(root, "b.jpg")});
  project.show({a, b}, {b}, b);
  NavConfig given;
  given.sidebarItemId = SidebarItemID{SidebarItemID::Group{7}};

  auto state = make(given);
  EXPECT_EQ(state.navConfig.get(), given);
  EXPECT_EQ(state.workingSet.get(), WorkingSet::Value::empty);
  EXPECT_EQ(state.primary->navConfig.get(), given);
  EXPECT_EQ(state.toolbarPanel->workingSet.get(), WorkingSet::Value::empty);

  deliver();
  // The three parts are the photos shown, the selected ones and the primary one, as project.show
  // set them.
  EXPECT_EQ(state.workingSet.get(), (WorkingSet::Value{{a, b}, {b}, b}));
  EXPECT_EQ(state.toolbarPanel->workingSet.get(), state.workingSet.get());
  EXPECT_EQ(state.navConfig.get(), NavConfig()) << "the project row stores no configuration";
}

// deliver() is not called here: the children hold references to common values, so a change through
// one must be readable through the others without a query or an action.
TEST_F(ProjectState, ChildrenSeeTheSharedValuesAtOnce) {
  auto state = make();
  EXPECT_EQ(state.export_->workingSetScope.get(), WorkingSetScope::selected);
  EXPECT_EQ(state.primary->workingSetScope.get(), WorkingSetScope::selected);
  // The scope follows from the navigation mode: the grid works on the selection, while single,
  // develop and crop work on the primary photo. The change is made through the sidebar's reference
  // and read through the export's.
  for (auto mode : {ProjectMode::single, ProjectMode::develop, ProjectMode::crop}) {
    state.sidebar->navSession.withLock([&](NavSession& session) { session.setMode(mode); });
    EXPECT_EQ(state.export_->workingSetScope.get(), WorkingSetScope::primary);
  }
  navSession.set(NavSession(ProjectMode::grid));
  EXPECT_EQ(state.export_->workingSetScope.get(), WorkingSetScope::selected);

  state.toolbarPanel->canvasColor.set(CanvasColor::white);
  EXPECT_EQ(state.appWindowFeature->canvasColor.get(), CanvasColor::white);
  EXPECT_EQ(state.primary->canvasColor.get(), CanvasColor::white);
  EXPECT_EQ(canvasColor.get(), CanvasColor::white) << "the opener's value is the same reference";

  // The toolbar holds only the full-screen flag, yet it must follow a change made inside the whole
  // window value.
  state.sidebar->appWindow.withLock([](AppWindow& window) { window.isFullScreen = true; });
  EXPECT_TRUE(state.toolbarPanel->isFullScreen.get());
  EXPECT_TRUE(state.appWindowFeature->window.get().isFullScreen);
}

// The window's values come from AppWindow::newWindow(), which make() passes in, and the last
// checks cover what the state itself starts with. The lightbox has a placement in the project
// window even while it is hidden.
TEST_F(ProjectState, ANewWindowFocusesTheSidebarWithBothPanesOpen) {
  auto state = make();
  auto window = state.appWindow.get();
  EXPECT_EQ(window.focus, AppWindowFocus::sidebar);
  EXPECT_FALSE(window.lightbox.isVisible);
  EXPECT_TRUE(std::holds_alternative<LightboxState::ProjectWindow>(window.lightbox.placement.value));
  EXPECT_FALSE(window.isSidebarCollapsed);
  EXPECT_FALSE(window.isInspectorCollapsed);
  EXPECT_FALSE(window.isFullScreen);
  EXPECT_FALSE(state.alert);
  EXPECT_FALSE(state.pendingOperation);
  EXPECT_TRUE(state.trashedItems.empty());
  EXPECT_FALSE(state.isDebugHUDVisible);
  EXPECT_TRUE(state.toasts.stack.empty());
}

TEST_F(ProjectState, EqualityIgnoresTheDependenciesButNotSharedValues) {
  F::State a;
  F::State b;
  // Only b gets another set of dependencies, and the two states must still be equal.
  b.dependencies = DependenciesBox{DependencyValues()};
  EXPECT_EQ(a, b);
  // Each default state has its own canvas colour, so setting b's leaves a's as it was. Shared
  // values are thus compared by what they hold.
  b.canvasColor.set(CanvasColor::black);
  EXPECT_NE(a, b);

  // Both operations name photos 1 and 2 and differ only in the folder, so equality has to look at
  // every part of the operation. The pair below does the same with one transfer id and two
  // messages.
  F::PendingOperation withFolder{F::PendingOperation::removeFromProject{{1, 2}, RootURL::fromFileSystemPath("/a")}};
  F::PendingOperation withoutFolder{F::PendingOperation::removeFromProject{{1, 2}, std::nullopt}};
  EXPECT_NE(withFolder, withoutFolder);
  F::External a1{F::External::failTransferCopy{UUID::fromInteger(1), "a"}};
  F::External b1{F::External::failTransferCopy{UUID::fromInteger(1), "b"}};
  EXPECT_NE(a1, b1);
}

// Needs no fixture: a default state is filled by hand, and the two update methods are called
// directly to work out the toolbar's lists.
TEST(ToolbarLists, LeaveOutExportsWithoutPhotosAndImportsThatCountNothing) {
  F::State state;
  auto session = [](int id, std::size_t photos, std::optional<double> progress) {
    const auto source = ImageSourceReference::fromFileURL(URL::fileURL("/photos/a.jpg"));
    const ExportItem item{1, std::nullopt, "a.jpg", source,
                          RenderConfig{RenderConfig::CachingMode::minimum, PipelineDescriptor::displayDomain(), source,
                                       ImageRenderingConfig{}, EffectiveValue<Edits>(), false}};
    ExportBatchRequest batch{URL::fileURL("/Exports/"), {}, std::vector<ExportItem>(photos, item), std::nullopt, {}};
    return ExportSessionFeature::State{UUID::fromInteger(id), batch, progress};
  };
  // Session 1 has no photos and is left out despite its progress of 0.5. Session 2 has not
  // reported progress and is listed at 0.0, and session 3 keeps its 0.5.
  state.export_->sessions.sessions = IdentifiedArray<ExportSessionFeature::State>(
      std::vector{session(1, 0, 0.5), session(2, 3, std::nullopt), session(3, 2, 0.5)});
  state.updateToolbarExporting();
  EXPECT_EQ(state.toolbarPanel->exporting.sessions,
            (std::vector<ExportingInfo::Session>{{UUID::fromInteger(2), 0.0, 3}, {UUID::fromInteger(3), 0.5, 2}}));

  using Row = ImportProcessorFeature::Row;
  // A watched folder is measured by its arriving items: 4 of 10 gives 0.4.
  Row watched{.id = 1, .request = ImportRequest(WatchedFolderRequest{}), .arrivingItemsCount = 10,
              .finishedArrivingItemsCount = 4};
  // Neither a count nor a reason is set, so this row must not appear.
  Row empty{.id = 2, .request = ImportRequest(FilesImportRequest{})};
  TransferWatchRequest transfer;
  transfer.expectedFileCount = 8;
  // The number of files the transfer announced is used in place of the items counted so far: 2 of
  // 8 gives 0.25 with a count of 8, not 2 of 3.
  Row announced{.id = 3, .request = ImportRequest(transfer), .importItemsCount = 3, .finishedImportItemsCount = 2};
  // Put back to waiting after the system's refusal, before its files were
  // counted: listed all the same, with its reason.
  const std::string reason = "The system refused to start a helper program.";
  Row refused{.id = 4, .request = ImportRequest(FilesImportRequest{}), .statusError = reason};
  state.importing->processor.rows =
      SharedFetch<std::vector<Row>>(std::vector<Row>{watched, empty, announced, refused});
  state.updateToolbarImporting();
  // The listed rows keep their order. The refused one has a count of 0, and its progress must come
  // out as 0.0 even though there is nothing to divide by.
  EXPECT_EQ(state.toolbarPanel->importing.sessions,
            (std::vector<ImportingInfo::Session>{{1, 0.4, 10}, {3, 0.25, 8}, {4, 0.0, 0, reason}}));
}

}  // namespace
}  // namespace pelora
