/*
 * Drives ExportPresetListFeature through a TestStore over a real SQLite file and checks both the
 * state and the stored rows. The fixture's constructor migrates a new database; a test then
 * inserts rows, calls open() to build the store and sends actions. What the feature writes is in
 * the database as soon as the send returns, but the observed list of presets gets its new results
 * through the main queue. A test that reads the list after a write therefore has to call deliver()
 * first. Pages on the navigation path are addressed by their stack ids, which the helpers look up
 * from an index.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "Clocks/Scheduler.h"
#include "Database/Connection.h"
#include "Database/DefaultDatabase.h"
#include "FeatureStoreTesting/TestStore.h"
#include "SettingsFeature/ExportPresetListFeature.h"
#include "SettingsModel/ExportConfiguration.h"
#include "SettingsTestDatabase.h"

namespace pelora {
namespace {

using PresetListF = ExportPresetListFeature;
using PresetPath = StackAction<ExportPresetListPath::State, ExportPresetListPath::Action>;
using PresetRow = ExportPresetRowFeature;

// The table name is joined into the SQL because SQLite cannot bind an identifier as a parameter,
// so callers pass literals. The dereference relies on count(*) giving a row even for an empty
// table, where it is 0.
std::int64_t countPresetRows(Database& database, const std::string& table) {
  return *database.read([&](Connection& c) { return c.fetchOne<std::int64_t>("SELECT count(*) FROM " + table); });
}

class ExportPresetListFeatureTest : public ::testing::Test {
 protected:
  ExportPresetListFeatureTest() {
    // Counts the fixtures built in this process. With the process id it gives names such as
    // export-preset-list-4711-0.sqlite and then export-preset-list-4711-1.sqlite, so neither later
    // tests nor parallel runs share rows.
    static int next = 0;
    file = std::filesystem::temp_directory_path() /
           ("export-preset-list-" + std::to_string(::getpid()) + "-" + std::to_string(next++) + ".sqlite");
    // A file left behind by an earlier process with the same id would bring its rows along.
    // Nothing happens when there is none.
    std::filesystem::remove(file);
    DatabaseConfiguration configuration = settingsDatabaseConfiguration();
    // Runs the observation's job on the calling thread, so the re-fetch is over when a write
    // returns and just the hop through the main queue remains for deliver().
    configuration.observationExecutor = [](std::function<void()> job) { job(); };
    database = Database::openPool(file.string(), configuration);
    settingsDatabaseMigrator().migrate(*database);
  }
  ~ExportPresetListFeatureTest() override {
    // The store goes first, because its state observes the database, and the fixture's database
    // handle is dropped before the files are removed.
    store.reset();
    database.reset();
    // SQLite keeps -wal and -shm files beside a database in write-ahead logging mode, so they have
    // to go with the main file.
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file.string() + suffix);
  }

  // The returned function captures this and must not outlive the fixture. State, store and
  // scheduler lookups go through it, so they share one database.
  std::function<void(DependencyValues&)> prepare() {
    return [this](DependencyValues& values) {
      testing::TestMachine{}.install(values);
      values.set<DefaultDatabaseKey>(*database);
    };
  }
  // The state is built under the same dependencies as the store, since its query needs the default
  // database. Rows inserted beforehand are in the list on return. A second call replaces the
  // store, which the test of the numbered names relies on.
  void open() {
    auto state = withDependencies(prepare(), [] { return PresetListF::State(); });
    store = std::make_unique<TestStore<PresetListF>>(std::move(state), PresetListF{}, prepare());
    // Lets a test assert just the fields it is about, instead of every state change and received
    // action.
    store->setExhaustivity(Exhaustivity::off);
    deliver();
  }
  // Hands the presets query's new results to the state.
  void deliver() {
    // The queue is looked up as a dependency, so this has to run inside prepare(). The cast is
    // needed because run() belongs to the test scheduler.
    withDependencies(prepare(), [] { std::dynamic_pointer_cast<TestScheduler>(dependency<MainQueueKey>())->run(); });
    store->skipReceivedActions();
  }
  // Writes past the feature and returns the row as stored, id included. A store that is already
  // open lists it after the next deliver().
  ExportPreset insert(const std::string& name) {
    return database->write([&](Connection& c) { return insertReturning(c, ExportPreset::Draft{.name = name}); });
  }
  std::vector<std::string> names() {
    std::vector<std::string> out;
    for (const auto& listed : store->state().presets.get()) out.push_back(listed.preset.name);
    return out;
  }
  // std::get throws if the page is of another kind. The reference points into the store's state,
  // so read it again after each send.
  const PresetRow::State& page(std::size_t index) {
    return std::get<PresetRow::State>(store->state().path[index]);
  }
  // Sends `action` to the page at `index`.
  void toPage(std::size_t index, PresetRow::Action action) {
    const StackElementID id = store->state().path.ids()[index];
    store->send(PresetListF::path{PresetPath::elementAction(id, ExportPresetListPath::preset{std::move(action)})});
  }
  // The page state and its element id are generated while the action is built, which is why that
  // happens under the dependencies. The id is read from the action itself, so it is the one the
  // path will hold.
  StackElementID push(const ExportPreset& preset) {
    auto pushing = withDependencies(prepare(), [&] {
      return PresetPath::pushing(ExportPresetListPath::State(PresetRow::State(preset, false)));
    });
    const StackElementID id = std::get<PresetPath::push>(pushing.value).id;
    store->send(PresetListF::path{pushing});
    return id;
  }

  std::filesystem::path file;
  // Optional so that the constructor can open it after preparing the file, and the destructor can
  // drop it before deleting the file.
  std::optional<Database> database;
  std::unique_ptr<TestStore<PresetListF>> store;
};

// Each case begins with an emptied table and a new store, so the name depends on the stored names
// alone. With "New Preset" and "New Preset 2" taken the next is "New Preset 3"; with just "New
// Preset 2" stored, the plain name is still free and is used. The last case shows that the
// comparison heeds case.
TEST_F(ExportPresetListFeatureTest, NewPresetsTakeTheFirstFreeNumberedName) {
  struct Case {
    std::vector<std::string> stored;
    std::string expected;
  };
  for (const Case& c : {Case{{}, "New Preset"}, Case{{"New Preset", "New Preset 2"}, "New Preset 3"},
                        Case{{"New Preset 2"}, "New Preset"}, Case{{"new preset"}, "New Preset"}}) {
    SCOPED_TRACE(c.expected);
    database->write([](Connection& c) { c.execute(R"(DELETE FROM "exportPresets")"); });
    for (const auto& name : c.stored) insert(name);
    open();
    store->send(PresetListF::addPresetButtonTapped{});
    // An assertion that stops the test, because page(0) below would index an empty path.
    ASSERT_EQ(store->state().path.size(), 1u);
    EXPECT_EQ(page(0).preset.name, c.expected);
    EXPECT_TRUE(page(0).isNew);
  }
}

// Two pages are open before the link and one after it, so the path is replaced rather than
// extended. The new page has no settings yet, because its editor is built on onAppear.
TEST_F(ExportPresetListFeatureTest, AddingReplacesOpenPagesWithTheNewPresetsPage) {
  const auto a = insert("A"), b = insert("B");
  open();
  push(a);
  push(b);
  store->send(PresetListF::newPresetDeepLinkRequested{});
  ASSERT_EQ(store->state().path.size(), 1u);
  EXPECT_EQ(page(0).preset.name, "New Preset");
  EXPECT_TRUE(page(0).isNew);
  EXPECT_FALSE(page(0).settings);
}

// The first two links start from open pages, so the empty path afterwards shows that they were
// closed: neither a missing id nor an id without a row leaves the old pages standing. The last
// link starts from an empty path and opens one page.
TEST_F(ExportPresetListFeatureTest, EditLinksOpenExactlyTheirPresetOrNothing) {
  const auto a = insert("A");
  open();
  push(a);
  push(a);
  store->send(PresetListF::editPresetDeepLinkRequested{std::nullopt});
  EXPECT_TRUE(store->state().path.empty());
  push(a);
  store->send(PresetListF::editPresetDeepLinkRequested{ExportPreset::ID(UUID::fromInteger(77))});
  EXPECT_TRUE(store->state().path.empty());
  store->send(PresetListF::editPresetDeepLinkRequested{a.id});
  ASSERT_EQ(store->state().path.size(), 1u);
  EXPECT_EQ(page(0).preset, a);
  EXPECT_FALSE(page(0).isNew);
}

// The names go in in an order that is neither the expected nor an alphabetical one. Capitals have
// smaller byte values than small letters (Z is 0x5A, a is 0x61), so Zed comes before apple.
TEST_F(ExportPresetListFeatureTest, PresetsAreListedInByteOrder) {
  insert("apple");
  insert("Zed");
  insert("Moss");
  open();
  EXPECT_EQ(names(), (std::vector<std::string>{"Moss", "Zed", "apple"}));
}

// The button just fills deleteConfirmation and pendingDeletionPreset; the row count stays 1.
// Dismissing has to clear both, or a preset would stay pending with no question shown.
TEST_F(ExportPresetListFeatureTest, RemovalAsksFirstAndCancelDeletesNothing) {
  const auto archival = insert("Archival");
  open();
  store->send(PresetListF::deletePresetButtonTapped{archival});
  ASSERT_TRUE(store->state().deleteConfirmation);
  // A reference into the store's state, so it is not used after the dismiss below.
  const PresetListF::DeleteConfirmation& alert = *store->state().deleteConfirmation;
  EXPECT_EQ(alert.title, "Remove Archival?");
  EXPECT_EQ(alert.message, "This action cannot be undone.");
  ASSERT_EQ(alert.buttons.size(), 2u);
  EXPECT_EQ(alert.buttons[0].label, "Remove");
  EXPECT_EQ(alert.buttons[0].role, ButtonRole::destructive);
  EXPECT_EQ(alert.buttons[1].label, "Cancel");
  EXPECT_EQ(store->state().pendingDeletionPreset, archival);
  EXPECT_EQ(countPresetRows(*database, "exportPresets"), 1);

  store->send(PresetListF::deleteConfirmation{PresentationAction<PresetListF::DeleteConfirmationAction>::dismiss()});
  EXPECT_FALSE(store->state().pendingDeletionPreset);
  EXPECT_FALSE(store->state().deleteConfirmation);
  EXPECT_EQ(countPresetRows(*database, "exportPresets"), 1);
}

// The path is Other, Archival, Other when the removal is confirmed. Closing the page of Archival
// also closes the one above it, which leaves one of three.
TEST_F(ExportPresetListFeatureTest, ConfirmingClosesThePresetsPagesThenDeletesItAndItsUnusedFolder) {
  const auto other = insert("Other");
  auto archival = insert("Archival");
  // Gives the preset a folder and with it the path registration whose removal is checked at the
  // end. No other preset refers to it.
  database->write([&](Connection& c) {
    testing::onTestMachine({}, [&] { setExportPresetRootFolder(c, RootURL::fromFileSystemPath("/Exports"), archival); });
  });
  // Read again, so that the preset sent to the feature is the row as stored, with its folder.
  archival = *database->read([&](Connection& c) { return findByKey<ExportPreset>(c, archival.id); });
  open();
  push(other);
  push(archival);
  push(other);
  store->send(PresetListF::deletePresetButtonTapped{archival});
  store->send(PresetListF::deleteConfirmation{
      PresentationAction<PresetListF::DeleteConfirmationAction>::presented(PresetListF::DeleteConfirmationAction::confirmDeleteButtonTapped)});
  EXPECT_EQ(store->state().path.size(), 1u);  // the page below it stays
  EXPECT_FALSE(store->state().pendingDeletionPreset);
  EXPECT_FALSE(store->state().deleteConfirmation);
  EXPECT_EQ(countPresetRows(*database, "exportPresets"), 1);
  EXPECT_EQ(countPresetRows(*database, "pathRegistrations"), 0);
  // The row is already gone from the table, but names() reads the observed list, which needs the
  // delivery.
  deliver();
  EXPECT_EQ(names(), (std::vector<std::string>{"Other"}));
}

// The page holds a copy still named Archival. The title says Renamed, so the question takes its
// preset from the current rows and not from the page's copy.
TEST_F(ExportPresetListFeatureTest, APagesDeleteButtonAsksWithTheStoredName) {
  const auto archival = insert("Archival");
  open();
  push(archival);
  database->write([&](Connection& c) { c.execute(R"(UPDATE "exportPresets" SET "name" = 'Renamed')"); });
  deliver();
  toPage(0, PresetRow::deleteButtonTapped{});
  ASSERT_TRUE(store->state().deleteConfirmation);
  EXPECT_EQ(store->state().deleteConfirmation->title, "Remove Renamed?");
  EXPECT_EQ(store->state().pendingDeletionPreset->name, "Renamed");

  // A page whose preset vanished asks nothing.
  store->send(PresetListF::deleteConfirmation{PresentationAction<PresetListF::DeleteConfirmationAction>::dismiss()});
  // Deleting the row past the feature leaves its page on the path, so the button can still be sent
  // to index 0.
  database->write([&](Connection& c) { c.execute(R"(DELETE FROM "exportPresets")"); });
  deliver();
  toPage(0, PresetRow::deleteButtonTapped{});
  EXPECT_FALSE(store->state().deleteConfirmation);
}

// The trigger makes the INSERT fail with RAISE(ABORT), which also undoes that statement. One issue
// is reported, and no page opens for a preset that was never stored.
TEST_F(ExportPresetListFeatureTest, AFailingInsertIsARuntimeIssueAndChangesNothing) {
  open();
  database->write([](Connection& c) {
    c.execute(R"(CREATE TRIGGER refused BEFORE INSERT ON "exportPresets" BEGIN SELECT RAISE(ABORT, 'refused'); END)");
  });
  ExpectedIssues expected("SettingsFeature/ExportPresetListFeature");
  store->send(PresetListF::addPresetButtonTapped{});
  EXPECT_EQ(expected.matched(), 1);
  EXPECT_TRUE(store->state().path.empty());
  EXPECT_EQ(countPresetRows(*database, "exportPresets"), 0);
}

// The first onAppear builds the editor and the second must leave it alone, or the typed "Edited"
// would be lost. Two states made from one preset still differ, because each gets its own uuid and
// equality includes it.
TEST_F(ExportPresetListFeatureTest, RowsBuildTheirEditorOnceAndEachHasItsOwnIdentity) {
  const auto archival = insert("Archival");
  open();
  push(archival);
  toPage(0, PresetRow::onAppear{});
  ASSERT_TRUE(page(0).settings);
  EXPECT_FALSE(page(0).settings->isNew);
  toPage(0, PresetRow::settings{ExportPresetFeature::nameChanged{"Edited"}});
  toPage(0, PresetRow::onAppear{});
  EXPECT_EQ(page(0).settings->name.get(), "Edited");

  const auto [first, second] = withDependencies(prepare(), [&] {
    return std::pair(PresetRow::State(archival, false), PresetRow::State(archival, false));
  });
  EXPECT_NE(first.uuid, second.uuid);
  EXPECT_NE(first, second);
  store->skipInFlightEffects();
}

// The mend: one unreadable row hides no other, opens no editor and can be
// removed; nothing writes over it before.
TEST_F(ExportPresetListFeatureTest, AnUnreadableRowIsListedAndRemovableButNotEdited) {
  insert("Web");
  const auto broken = insert("Broken");
  // A lone brace cannot be decoded as format settings, while the row's other columns, its name
  // among them, still can.
  database->write([&](Connection& c) { c.execute(R"(UPDATE "exportPresets" SET "formatSettings" = '{' WHERE "name" = 'Broken')"); });
  open();
  const auto presets = store->state().presets.get();
  ASSERT_EQ(presets.size(), 2u);
  EXPECT_EQ(presets[0].preset.name, "Broken");
  EXPECT_FALSE(presets[0].isReadable);
  EXPECT_TRUE(presets[1].isReadable);

  store->send(PresetListF::editPresetDeepLinkRequested{broken.id});
  ASSERT_EQ(store->state().path.size(), 1u);
  EXPECT_FALSE(page(0).isReadable);
  toPage(0, PresetRow::onAppear{});
  EXPECT_FALSE(page(0).settings);
  // Neither opening the page nor onAppear has put default settings in place of the undecodable
  // text.
  EXPECT_EQ(*database->read([](Connection& c) {
    return c.fetchOne<std::string>(R"(SELECT "formatSettings" FROM "exportPresets" WHERE "name" = 'Broken')");
  }), "{");

  toPage(0, PresetRow::deleteButtonTapped{});
  store->send(PresetListF::deleteConfirmation{
      PresentationAction<PresetListF::DeleteConfirmationAction>::presented(PresetListF::DeleteConfirmationAction::confirmDeleteButtonTapped)});
  EXPECT_TRUE(store->state().path.empty());
  EXPECT_EQ(countPresetRows(*database, "exportPresets"), 1);
}

}  // namespace
}  // namespace pelora
