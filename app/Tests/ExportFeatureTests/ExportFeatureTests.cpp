// The export feature and the export selector over a project database and a
// settings database whose observations re-fetch within each write.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Clocks/Scheduler.h"
#include "Coding/Coding.h"
#include "Database/Connection.h"
#include "Database/DefaultDatabase.h"
#include "ExportFeature/ExportFeature.h"
#include "ExportFeature/ExportSelectorFeature.h"
#include "ExportFeature/ExportShareDelegate.h"
#include "FeatureStore/Store.h"
#include "PhotoRenderingClient/PhotoRenderingClient.h"
#include "ExportFeatureTestSupport.h"
#include "FeatureStoreTesting/TestStore.h"
#include "ProjectFixture.h"
#include "SettingsModel/SettingsDatabase.h"
#include "SettingsTestDatabase.h"
#include "RevealInFileManager/RevealInFileManager.h"
#include "TestSupport/ManualQueue.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

using F = ExportFeature;
using Selector = ExportSelectorFeature;

// The JSON a processed photo keeps in its import item, from the renderable
// photo of the support header.
void makeRenderable(const testing::ProjectFixture& project, std::int64_t importItem) {
  // The id 0 and the name are placeholders, since just the pipeline document and the image
  // metadata are taken from this photo. The row keeps its own name.
  const ResolvedPhoto photo = renderable(0, "x.dng");
  project.database.write([&](Connection& c) {
    // originalFileName is copied from the row's own relativeUrl, so a file added as "b.dng" is
    // later titled and exported under that name. An import item that skips this helper does not
    // get the copy, and the sharing test relies on that for its fallback title.
    c.execute("UPDATE importItems SET status = 'processed', pipelineDocument = ?, pipelineImageMetadata = ?, "
              "contentType = 'com.adobe.raw-image', originalFileName = relativeUrl WHERE id = ?",
              encodeJSON(*photo.pipelineDocument), encodeJSON(*photo.pipelineImageMetadata), importItem);
  });
}

// Its current edit, which names the input the photo renders from.
void addEdit(const testing::ProjectFixture& project, std::int64_t photo) {
  project.database.write([&](Connection& c) {
    // The image id is selected from the photo's own row, so the photo must already be in
    // projectItems. With an unknown id the SELECT yields no row and the INSERT adds nothing,
    // without an error.
    c.execute("INSERT INTO projectEdits (dataVersion, projectImageId, status, editsInputType) "
              "SELECT 4, primaryImageId, 'current', ? FROM projectItems WHERE id = ?",
              encodeJSON(PipelineInputType::usingLibRAW()), photo);
  });
}

// Wires one project database and one settings database to a store. A test first writes rows with
// photo(), preset() and setCurrent(), then calls open() to build the state over them and appear()
// to load the presets. After a later write, deliver() must run before the state is checked,
// because observed results wait in queues until then.
class ExportFeatureTest : public ::testing::Test {
 protected:
  ExportFeatureTest() {
    DatabaseConfiguration configuration = settingsDatabaseConfiguration();
    // Settings observations run their jobs inline, on the thread that wrote. The project database
    // instead posts its jobs to the background queue, which deliver() drains.
    configuration.observationExecutor = [](std::function<void()> job) { job(); };
    settings = Database::openPool((folder.path() / "Settings.sqlite").string(), configuration);
    // The tables must exist before preset() or a store touches the database, so the migration runs
    // right after opening.
    settingsDatabaseMigrator().migrate(*settings);
    folderId = project.folder(RootURL::fromFileSystemPath((folder.path() / "photos").string()).rawValue());
  }

  // The returned function captures this and dereferences settings when it is called, so the
  // fixture must outlive whatever keeps it. The state, the stores and deliver() go through it,
  // which is how they come to use the same two databases.
  std::function<void(DependencyValues&)> prepare() {
    return [this](DependencyValues& values) {
      // The general test values go in first and the two databases after them, so the fixture's
      // databases are the ones that stand.
      testing::TestMachine{}.install(values);
      values.set<DefaultDatabaseKey>(project.database);
      values.set<SettingsDatabaseKey>(*settings);
    };
  }

  // A photo whose file is "<name>" in the import folder; renderable unless
  // told otherwise.
  std::int64_t photo(const std::string& name, bool renders = true) {
    // The order matters: the import item must exist before it can be made renderable, the photo is
    // built from that item, and the edit is inserted last because it looks up the photo's primary
    // image. With renders false both the metadata and the edit are left out.
    const auto item = project.file(folderId, name);
    if (renders) makeRenderable(project, item);
    const auto id = project.photo({item});
    if (renders) addEdit(project, id);
    return id;
  }
  ExportPreset preset(const std::string& name, std::optional<std::string> root = std::nullopt,
                      std::optional<std::string> pathTemplate = std::nullopt) {
    // The registration and the preset that refers to it are inserted in the same write. Without a
    // root the registration id stays null, and the export folder then depends on the opened
    // project's location.
    return settings->write([&](Connection& c) {
      std::optional<PathRegistration::ID> registration;
      if (root) registration = testing::insertRegistration(c, *root).id;
      ExportPreset::Draft draft{.name = name};
      draft.rootPathRegistrationId = registration;
      if (pathTemplate) draft.relativePathTemplate = ExportPathTemplate{*pathTemplate};
      return insertReturning(c, draft);
    });
  }
  // Writes the row directly, past the feature, so a test can store an id that matches no preset.
  // The id is bound as lowercase text, the same form the sharing test uses to find a preset by its
  // id.
  void setCurrent(const std::optional<UUID>& id) {
    project.database.write([&](Connection& c) {
      if (id)
        c.execute("UPDATE projects SET currentExportPresetId = ? WHERE id = 1", id->lowercaseString());
      else
        c.execute("UPDATE projects SET currentExportPresetId = NULL WHERE id = 1");
    });
  }
  // Reads the choice from the database, not from the store's state, so a check on it proves that
  // the write reached the row. Project 1 must exist, since the fetched result is dereferenced
  // unchecked.
  std::optional<UUID> current() {
    return project.database.read(
        [](Connection& c) { return exportScope::fetchProject(c, 1)->currentExportPresetId; });
  }

  // Replaces the store with a new one over the present rows. It delivers the first query results
  // but does not load the presets; that takes appear().
  void open(WorkingSetScope scope = WorkingSetScope::selected,
            std::optional<ProjectLocation> location = std::nullopt) {
    // Both shared values are set before the state is built, so its readers see the wanted location
    // and scope from the start.
    openedProject.set(std::move(location));
    workingSetScope.set(scope);
    // The state is built inside withDependencies so that whatever it looks up during construction
    // comes from prepare().
    auto state = withDependencies(prepare(), [&] { return F::State(1, openedProject.reader(), workingSetScope.reader()); });
    store = std::make_unique<TestStore<F>>(std::move(state), F{}, prepare());
    // With exhaustivity off a test names just the actions and state it cares about; other received
    // actions do not have to be listed.
    store->setExhaustivity(Exhaustivity::off);
    deliver();
  }
  // Hands the observed queries' new results to the state.
  void deliver() {
    // One round runs the background jobs and then the main queue. Work on the main queue may post
    // a new background job, which has to wait for the next round, so a single pass could leave a
    // result undelivered. A chain longer than three rounds would need a higher limit.
    for (int round = 0; round < 3; ++round) {
      background.runAll();
      // The cast's result is used unchecked, so prepare() must install a TestScheduler under
      // MainQueueKey.
      withDependencies(prepare(), [] { std::dynamic_pointer_cast<TestScheduler>(dependency<MainQueueKey>())->run(); });
    }
  }
  // Loads the presets as the window content's first appearance does.
  void appear() {
    store->send(F::task{});
    deliver();
  }
  std::vector<ExportBatchRequest> batches() const {
    std::vector<ExportBatchRequest> out;
    for (const auto& session : store->state().sessions.sessions) out.push_back(session.batch);
    return out;
  }
  static std::vector<std::int64_t> itemIds(const ExportBatchRequest& batch) {
    std::vector<std::int64_t> ids;
    for (const auto& item : batch.items) ids.push_back(item.projectItemId);
    return ids;
  }
  // Starts `presets` and takes the sessions their effects add.
  void startExports(std::vector<UUID> presets) {
    // Sessions arrive through actions that the effects send back. Until those are taken with
    // skipReceivedActions(), the state does not show the new sessions.
    store->send(F::startExports{std::move(presets)});
    store->skipReceivedActions();
  }

  // Declaration order matters from here on. Members are built top to bottom and destroyed in
  // reverse, so the store goes first, while the databases and shared values it uses still exist.
  testing::TemporaryDirectory folder;
  testing::ManualQueue background;
  // The initializer takes a poster from background, so background must stay declared above it.
  testing::ProjectFixture project{background.poster()};
  // Empty until the constructor body opens the database; functions from prepare() may run only
  // after that.
  std::optional<Database> settings;
  std::int64_t folderId = 0;
  Shared<std::optional<ProjectLocation>> openedProject{std::optional<ProjectLocation>()};
  Shared<WorkingSetScope> workingSetScope{WorkingSetScope::selected};
  std::unique_ptr<TestStore<F>> store;
};

TEST_F(ExportFeatureTest, AProjectWithoutPresetGetsTheFirstWhenItsContentFirstAppears) {
  const auto web = preset("Web", "/exports");
  preset("Print", "/exports");
  open();
  EXPECT_TRUE(store->state().presets().size() == 0) << "the presets load only with the content";
  appear();
  // The test did not send this action: the feature sends it itself once it has presets and finds
  // no current one.
  store->receive<F::exportPresetSelected>();
  deliver();
  ASSERT_EQ(store->state().presets().size(), 2u);
  // Which preset comes first is decided by the order of the loaded list, so the expectation is
  // read from the state and not tied to Web or Print.
  const UUID first = store->state().presets().front().id.rawValue;
  EXPECT_EQ(current(), first);
  ASSERT_TRUE(store->state().currentConfiguration());
  EXPECT_EQ(store->state().currentConfiguration()->exportPreset.id.rawValue, first);
  (void)web;
}

TEST_F(ExportFeatureTest, NoPresetsOrAStalePresetLeaveTheRowAloneAndExportNothing) {
  const auto a = photo("a.dng");
  project.show({a}, {a}, a);
  open();
  appear();
  EXPECT_EQ(current(), std::nullopt);
  EXPECT_FALSE(store->state().canExportSelected());

  // A preset deleted in the settings: its id stays, nothing matches it.
  const UUID stale = UUID::random();
  // The stale id is stored before a preset exists. When Web then loads, the row is no longer null,
  // so the default choice of the first preset must not overwrite it.
  setCurrent(stale);
  preset("Web", "/exports");
  deliver();
  store->send(F::task{});
  deliver();
  EXPECT_EQ(current(), stale);
  EXPECT_EQ(store->state().presets().size(), 1u);
  EXPECT_FALSE(store->state().currentConfiguration());
  EXPECT_FALSE(store->state().canExportSelected());
  // Both ways to export are tried: an explicit id that matches no preset, and the command that
  // uses the current preset. Neither may add a session.
  startExports({stale});
  store->send(F::exportSelectedComand{});
  EXPECT_TRUE(store->state().sessions.sessions.empty());
}

TEST_F(ExportFeatureTest, TheScopeDecidesWhichPhotosAnExportTakes) {
  const auto a = photo("a.dng");
  const auto b = photo("b.dng");
  const auto c = photo("c.dng");
  const auto web = preset("Web", (folder.path() / "out").string());
  setCurrent(web.id.rawValue);
  struct Case {
    WorkingSetScope scope;
    WorkingSetIds selected;
    std::vector<std::int64_t> exported;  // empty: no session
  };
  // The scope all yields nothing even with a and b selected. The scope selected keeps the
  // selection's order, so {c, a, b} is exported as c, a, b and not in the order shown. The scope
  // primary takes b, the first of {b, c}.
  const Case cases[] = {
      {WorkingSetScope::all, {a, b}, {}},
      {WorkingSetScope::selected, {}, {}},
      {WorkingSetScope::selected, {c, a, b}, {c, a, b}},
      {WorkingSetScope::primary, {b, c}, {b}},
  };
  for (const auto& t : cases) {
    project.show({a, b, c}, t.selected, std::nullopt);
    open(t.scope);
    appear();
    // The flag that enables the command must agree with what an export really does, so it is
    // checked against the same expected list.
    EXPECT_EQ(store->state().canExportSelected(), !t.exported.empty()) << enumText(t.scope);
    startExports({web.id.rawValue});
    if (t.exported.empty()) {
      EXPECT_TRUE(store->state().sessions.sessions.empty()) << enumText(t.scope);
    } else {
      ASSERT_EQ(batches().size(), 1u) << enumText(t.scope);
      EXPECT_EQ(itemIds(batches()[0]), t.exported) << enumText(t.scope);
    }
    // Effects still in flight are dropped before the store goes, and the next case opens a new
    // one, so no session carries over and each count starts from zero.
    store->skipInFlightEffects();
    store.reset();
  }
}

TEST_F(ExportFeatureTest, AStandalonePackageExportsBesideItAndEveryPresetUsesTheCurrentFolder) {
  const auto a = photo("a.dng");
  const auto b = photo("b.dng", false);  // no pipeline yet: left out
  project.show({a, b}, {a, b}, a);
  const auto web = preset("Web", std::nullopt, "{preset}/{filename}.{ext}");
  // Print has a folder of its own, yet its batch below is expected beside the package: the folder
  // comes from the current preset, Web, which has no root.
  const auto print = preset("Print", (folder.path() / "elsewhere").string());
  setCurrent(web.id.rawValue);
  const auto package = ProjectPackage{RootURL::fromFileSystemPath("/shoots/Trip.peloraproject")};

  open(WorkingSetScope::selected, std::nullopt);
  appear();
  EXPECT_FALSE(store->state().exportDirectoryURL()) << "no opened project, no default folder";
  EXPECT_FALSE(store->state().canExportSelected());
  store.reset();

  open(WorkingSetScope::selected, ProjectLocation::standalone(package));
  appear();
  ASSERT_TRUE(store->state().exportDirectoryURL());
  // The package's extension is dropped and " Exports" is appended to its name:
  // "/shoots/Trip.peloraproject" gives "/shoots/Trip Exports/".
  EXPECT_EQ(store->state().exportDirectoryURL()->path(), "/shoots/Trip Exports/");
  startExports({web.id.rawValue, print.id.rawValue, UUID::random()});
  const auto made = batches();
  ASSERT_EQ(made.size(), 2u) << "a preset that does not exist adds no session";
  std::vector<std::string> names;
  for (const auto& batch : made) {
    EXPECT_EQ(batch.baseUrl.path(), "/shoots/Trip Exports/");
    EXPECT_EQ(itemIds(batch), std::vector<std::int64_t>{a});
    EXPECT_EQ(batch.projectName, "Trip");
    EXPECT_EQ(batch.date, testing::kTestDate);
    names.push_back(batch.settings.presetName);
  }
  // The names are sorted because the test does not depend on the order in which the sessions are
  // added.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Print", "Web"}));
  EXPECT_FALSE(made[0].items.empty());
}

// Differs from an empty selection, which adds no session at all. Here the selection holds one
// photo, so a session is made, and leaving out the unrenderable photo empties its item list.
TEST_F(ExportFeatureTest, PhotosFoundButNoneRenderableStillAddAnEmptySession) {
  const auto a = photo("a.dng", false);
  project.show({a}, {a}, a);
  const auto web = preset("Web", (folder.path() / "out").string());
  setCurrent(web.id.rawValue);
  open();
  appear();
  store->send(F::exportSelectedComand{});
  store->skipReceivedActions();
  ASSERT_EQ(batches().size(), 1u);
  EXPECT_TRUE(batches()[0].items.empty());
}

TEST_F(ExportFeatureTest, ChoosingAPresetWritesTheRowOnceTheRowHasLoaded) {
  const auto web = preset("Web", "/exports");
  // Before the row is there nothing is written.
  openedProject.set(std::nullopt);
  // Built by hand because open() would call deliver() and load the project row, while the first
  // half of this test needs the state from before that.
  auto state = withDependencies(prepare(), [&] { return F::State(1, openedProject.reader(), workingSetScope.reader()); });
  store = std::make_unique<TestStore<F>>(std::move(state), F{}, prepare());
  store->setExhaustivity(Exhaustivity::off);
  store->send(F::exportPresetSelected{web.id.rawValue});
  EXPECT_EQ(current(), std::nullopt);
  // Loads the row, after which the same action that wrote nothing above does write. The presets
  // are not loaded in this test, so the write does not depend on them.
  deliver();
  store->send(F::exportPresetSelected{web.id.rawValue});
  EXPECT_EQ(current(), web.id.rawValue);
  store->send(F::exportSettingsButtonTapped{});
  store->receive(F::delegate{{F::Delegate::didRequestOpenExportSettings{}}});
}

// --- The selector

class ExportSelectorTest : public ExportFeatureTest {
 protected:
  void openSelector(WorkingSetScope scope = WorkingSetScope::selected,
                    std::optional<ProjectLocation> location = std::nullopt) {
    openedProject.set(std::move(location));
    workingSetScope.set(scope);
    auto state = withDependencies(prepare(), [&] {
      return Selector::State(1, openedProject.reader(), workingSetScope.reader());
    });
    selector = std::make_unique<TestStore<Selector>>(std::move(state), Selector{}, [this](DependencyValues& values) {
      prepare()(values);
      ExportClient client = ExportClient::testValue();
      client.createExportDirectory = [made = made](const URL& url) { made->push_back(url.path()); };
      values.set<ExportClient>(client);
      values.set<RevealInFileManagerKey>(RevealInFileManagerEffect{[revealed = revealed](std::vector<URL> urls) {
        for (const auto& url : urls) revealed->push_back(url.path());
      }});
    });
    selector->setExhaustivity(Exhaustivity::off);
    deliver();
    // The first delivery brings in what the state already observes; the task then starts the
    // loading of the presets, whose results need the second delivery.
    selector->send(Selector::task{});
    deliver();
  }
  std::shared_ptr<std::vector<std::string>> made = std::make_shared<std::vector<std::string>>();
  std::shared_ptr<std::vector<std::string>> revealed = std::make_shared<std::vector<std::string>>();
  std::unique_ptr<TestStore<Selector>> selector;
};

TEST_F(ExportSelectorTest, TheGearAsksForANewPresetOnlyWhenThereIsNone) {
  openSelector();
  EXPECT_FALSE(selector->state().currentPreset());
  selector->send(Selector::exportSettingsButtonTapped{});
  selector->receive(Selector::delegate{{Selector::Delegate::didRequestNewPreset{}}});
  selector->send(Selector::exportButtonTapped{});  // no preset: nothing
  // The old selector is dropped before the preset is added, so the second half starts from a state
  // that finds Web on loading.
  selector.reset();

  const auto web = preset("Web", "/exports");
  openSelector();
  selector->send(Selector::exportSettingsButtonTapped{});
  // A preset exists but none is current, so the edit request carries no id. Opening the selector
  // does not choose the first preset, unlike the export feature's own first appearance.
  selector->receive(Selector::delegate{{Selector::Delegate::didRequestEditPreset{std::nullopt}}});
  selector->send(Selector::exportPresetSelected{web.id.rawValue});
  deliver();
  EXPECT_EQ(current(), web.id.rawValue);
  EXPECT_EQ(selector->state().currentPreset()->name, "Web");
  selector->send(Selector::exportSettingsButtonTapped{});
  selector->receive(Selector::delegate{{Selector::Delegate::didRequestEditPreset{web.id.rawValue}}});
  selector->send(Selector::exportButtonTapped{});
  selector->receive(Selector::delegate{{Selector::Delegate::didRequestExport{web.id.rawValue}}});
  selector->send(Selector::newPresetButtonTapped{});
  selector->receive(Selector::delegate{{Selector::Delegate::didRequestNewPreset{}}});
}

TEST_F(ExportSelectorTest, CountsThePhotosOfItsScope) {
  const auto a = photo("a.dng");
  const auto b = photo("b.dng");
  const auto c = photo("c.dng");
  const auto web = preset("Web", "/exports");
  setCurrent(web.id.rawValue);
  struct Case {
    WorkingSetScope scope;
    WorkingSetIds selected;
    std::int64_t count;
  };
  // The scope all counts 0 although a is selected, in line with the export itself, which takes
  // nothing in that scope. The scope primary counts at most one: {b, c} gives 1, and an empty
  // selection gives 0.
  const Case cases[] = {{WorkingSetScope::selected, {a, b, c}, 3},
                        {WorkingSetScope::selected, {}, 0},
                        {WorkingSetScope::primary, {b, c}, 1},
                        {WorkingSetScope::primary, {}, 0},
                        {WorkingSetScope::all, {a}, 0}};
  for (const auto& t : cases) {
    project.show({a, b, c}, t.selected, std::nullopt);
    openSelector(t.scope);
    EXPECT_EQ(selector->state().exportCount(), t.count) << enumText(t.scope);
    EXPECT_EQ(selector->state().canExportSelected(), t.count != 0) << enumText(t.scope);
    selector.reset();
  }
}

TEST_F(ExportSelectorTest, RevealCreatesThePresetsFolderBeforeOpeningIt) {
  // The folder part of the template decides what is revealed: "{preset}/{filename}.{ext}" with the
  // name Web gives the subfolder "Web/" under the project's export folder.
  const auto web = preset("Web", std::nullopt, "{preset}/{filename}.{ext}");
  const auto package = ProjectPackage{RootURL::fromFileSystemPath("/shoots/Trip.peloraproject")};
  openSelector(WorkingSetScope::selected, ProjectLocation::standalone(package));
  selector->send(Selector::revealInFileManagerButtonTapped{});  // no preset chosen: nothing
  selector->send(Selector::exportPresetSelected{web.id.rawValue});
  deliver();
  selector->send(Selector::revealInFileManagerButtonTapped{});
  selector->skipInFlightEffects();
  selector->finish();
  // The exact one-element lists also show that the first tap, made before a preset was chosen,
  // neither created nor revealed a folder.
  EXPECT_EQ(*made, std::vector<std::string>{"/shoots/Trip Exports/Web/"});
  EXPECT_EQ(*revealed, std::vector<std::string>{"/shoots/Trip Exports/Web/"});

  // A stale preset: the button does nothing.
  made->clear();
  // The list was cleared first, so a path found in it afterwards could come only from the tap with
  // the stale id.
  setCurrent(UUID::random());
  deliver();
  selector->send(Selector::revealInFileManagerButtonTapped{});
  EXPECT_TRUE(made->empty());
}

}  // namespace
}  // namespace pelora

// --- Sharing

namespace pelora {
namespace {

// Runs the share delegate over a real Store in place of a TestStore. The working set is a shared
// value that the test sets directly, so project.show() is not needed here. The preset's row must
// be final before makeDelegate(), which loads the configurations once while building the state.
class ExportShareTest : public ExportFeatureTest {
 protected:
  // A delegate over a window whose export feature has loaded its presets.
  void makeDelegate(WorkingSetScope scope) {
    workingSetScope.set(scope);
    auto state = withDependencies(prepare(), [&] {
      F::State s(1, openedProject.reader(), workingSetScope.reader());
      // Loads the presets straight from the settings database, which stands in for sending the
      // task action.
      s.configurations.load(ExportConfigurations(), *settings);
      return s;
    });
    window = std::make_unique<Store<F>>(std::move(state), F{}, prepare());
    deliver();
    // The inner function returns the values current inside the scope, so the box keeps prepare()'s
    // values together with the two fake clients after withDependencies has returned.
    DependenciesBox box{withDependencies([this](DependencyValues& v) {
      prepare()(v);
      PhotoRenderingClient renders = PhotoRenderingClient::testValue();
      // An empty response means no picture is at hand, which is what leaves the items without a
      // thumbnail.
      renders.fulfillForDisplay = [](double, const RenderConfig&) { return std::optional<DisplayRenderResponse>(); };
      v.set<PhotoRenderingClient>(renders);
      ExportClient client = ExportClient::testValue();
      // The bytes are built from the photo's file name, so a test can tell which photo was
      // rendered: a.dng gives "bytes of a.dng". The name is dereferenced, so a photo that reaches
      // this point must have one.
      client.exportRender = [](const ExportRenderRequest& request) {
        const std::string bytes = "bytes of " + *request.item.originalFileName;
        return Data(std::string_view(bytes));
      };
      v.set<ExportClient>(client);
    }, [] { return DependencyValues::current(); })};
    delegate = std::make_unique<ExportShareDelegate>(window->view(), workingSet.reader(), workingSetScope.reader(), box);
  }
  Shared<WorkingSet::Value> workingSet{WorkingSet::Value::empty};
  // Must stay declared above the delegate, which is built on a view of this store and so has to be
  // destroyed first.
  std::unique_ptr<Store<F>> window;
  std::unique_ptr<ExportShareDelegate> delegate;
};

TEST_F(ExportShareTest, ItemsFollowTheScopeInOrderAndAreKeptPerIdList) {
  const auto a = photo("a.dng");
  const auto b = photo("b.dng");
  const auto c = photo("c.dng", false);  // cannot render: still an item
  ExportFormat heif10;
  heif10.dataFormat = ExportFormat::HEIF10Format{};
  auto web = preset("Web", "/exports");
  settings->write([&](Connection& connection) {
    // Changes the format in the row alone; the web object in memory keeps its old settings, and
    // from here on just its id is used.
    connection.execute("UPDATE exportPresets SET formatSettings = ? WHERE id = ?", encodeJSON(heif10),
                       web.id.lowercaseString());
  });
  setCurrent(web.id.rawValue);
  makeDelegate(WorkingSetScope::selected);

  // The first list is what is shown and the second is the selection. The items must follow the
  // selection's order, b, c, a.
  workingSet.set(WorkingSet::Value({a, b, c}, {b, c, a}));
  const auto items = delegate->sharingItems();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0]->projectItemId, b);
  EXPECT_EQ(items[1]->projectItemId, c);
  EXPECT_EQ(items[2]->projectItemId, a);
  EXPECT_EQ(items[0]->title, "b.dng");
  // Photo c was added without makeRenderable(), so it has no original file name to show and the
  // item falls back to a general title.
  EXPECT_EQ(items[1]->title, "Quick Export");
  EXPECT_EQ(items[0]->mimeType, "image/heif");
  EXPECT_FALSE(items[0]->thumbnail) << "nothing at hand: the application icon stands in";
  // The vectors hold pointers, so equality here means the very same objects and not merely equal
  // contents.
  EXPECT_EQ(delegate->sharingItems(), items) << "the same objects for the same ids";

  EXPECT_EQ(ExportShareDelegate::loadRepresentation(a, items[2]->settings, delegate->dependencies()),
            Data(std::string_view("bytes of a.dng")));
  {
    // Must be in place before the call so that it catches the report made during it. A photo that
    // cannot render has to both throw and report exactly one issue.
    ExpectedIssues issue("ExportShareDelegate registerDataRepresentation");
    EXPECT_THROW(ExportShareDelegate::loadRepresentation(c, items[1]->settings, delegate->dependencies()),
                 ExportShareError);
    EXPECT_EQ(issue.matched(), 1);
  }

  workingSetScope.set(WorkingSetScope::primary);
  // With the scope primary and nothing selected, the id list is empty, and so is the answer. That
  // empty answer also replaces the remembered one.
  workingSet.set(WorkingSet::Value({a, b, c}, {}, std::nullopt));
  EXPECT_TRUE(delegate->sharingItems().empty());
  workingSetScope.set(WorkingSetScope::selected);
  workingSet.set(WorkingSet::Value({a, b, c}, {b, c, a}));
  // The ids are again b, c, a, yet the objects must be new. The old items are still held by this
  // test, so their addresses cannot be reused and the comparison is reliable.
  EXPECT_NE(delegate->sharingItems(), items) << "the empty answer forgot the last one";
}

// Needs no fixture, since mimeType() is static and depends on the format alone. Both HEIF variants
// share one type, so five formats map to four types.
TEST(ExportShareTypes, EachFormatHasItsMIMEType) {
  const std::pair<ExportFormat::DataFormat, std::string> cases[] = {
      {ExportFormat::HEIFFormat{}, "image/heif"},   {ExportFormat::HEIF10Format{}, "image/heif"},
      {ExportFormat::JPGFormat{}, "image/jpeg"},    {ExportFormat::TIFFFormat{}, "image/tiff"},
      {ExportFormat::PNGFormat{}, "image/png"}};
  for (const auto& [data, type] : cases) {
    ExportFormat format;
    format.dataFormat = data;
    EXPECT_EQ(ExportShareDelegate::mimeType(format), type);
  }
}

}  // namespace
}  // namespace pelora
