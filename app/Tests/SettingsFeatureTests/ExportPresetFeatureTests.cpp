/*
 * Runs the export preset editor against a real SQLite file and checks what ends up in the preset's
 * row. The fixture migrates a new database, creates one preset and builds stores whose
 * dependencies point at that database. A test sends edits, moves the clock forward by hand and
 * then reads the row back, so the 100 ms wait before a write can be checked to the millisecond. A
 * trigger can count the updates of the row, which tells one combined write from several.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "Clocks/Scheduler.h"
#include "Database/Connection.h"
#include "Database/DefaultDatabase.h"
#include "FeatureStoreTesting/TestStore.h"
#include "SettingsFeature/ExportPresetListFeature.h"
#include "SettingsTestDatabase.h"

namespace pelora {
namespace {

using namespace std::chrono_literals;
using PresetF = ExportPresetFeature;

// Owns the database file for one test. Stores are locals of the test body, so they are gone before
// the destructor closes the database they use.
class ExportPresetFeatureTest : public ::testing::Test {
 protected:
  ExportPresetFeatureTest() {
    // The process id separates test processes running at the same time, and the counter separates
    // the tests within one process.
    static int next = 0;
    file = std::filesystem::temp_directory_path() /
           ("export-preset-" + std::to_string(::getpid()) + "-" + std::to_string(next++) + ".sqlite");
    std::filesystem::remove(file);
    DatabaseConfiguration configuration = settingsDatabaseConfiguration();
    // Runs observation jobs at once on the calling thread, so no notification is left for later.
    configuration.observationExecutor = [](std::function<void()> job) { job(); };
    database = Database::openPool(file.string(), configuration);
    settingsDatabaseMigrator().migrate(*database);
    preset = database->write([](Connection& c) { return createExportPreset(c, "Archival"); });
  }
  ~ExportPresetFeatureTest() override {
    // Closes the database first, then removes the file together with the write-ahead log and
    // shared-memory files that SQLite keeps beside it.
    database.reset();
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file.string() + suffix);
  }

  // The returned function holds this and reads database when it is called, so it must not be used
  // after the fixture is gone.
  std::function<void(DependencyValues&)> prepare() {
    return [this](DependencyValues& values) {
      testing::TestMachine{}.install(values);
      values.set<DefaultDatabaseKey>(*database);
    };
  }
  template <class Feature, class Make>
  std::unique_ptr<TestStore<Feature>> makeStore(Make make) {
    auto state = withDependencies(prepare(), make);
    auto store = std::make_unique<TestStore<Feature>>(std::move(state), Feature{}, prepare());
    // With exhaustivity off, a test states only the changes it cares about, not each one that an
    // action or effect makes.
    store->setExhaustivity(Exhaustivity::off);
    return store;
  }
  std::unique_ptr<TestStore<PresetF>> editor() {
    return makeStore<PresetF>([&] { return PresetF::State(preset, false); });
  }
  // The row must exist, since the result is dereferenced unchecked. Tests with a deleted or
  // unreadable row query for it themselves.
  ExportPreset stored() {
    return *database->read([&](Connection& c) { return findByKey<ExportPreset>(c, preset.id); });
  }
  // Needs countUpdates() first, which creates the table read here.
  std::int64_t updates() {
    return *database->read([](Connection& c) { return c.fetchOne<std::int64_t>("SELECT count(*) FROM writes"); });
  }
  // Counts the updates of the preset row from here on.
  void countUpdates() {
    // An SQLite trigger fires once per updated row, even when the new values equal the old ones,
    // so a redundant write is counted too.
    database->write([](Connection& c) {
      c.executeScript(
          "CREATE TABLE writes (n INTEGER);"
          "CREATE TRIGGER counted AFTER UPDATE ON exportPresets BEGIN INSERT INTO writes VALUES (1); END;");
    });
  }

  std::filesystem::path file;
  std::optional<Database> database;
  ExportPreset preset;
};

// Each keystroke restarts the wait. The last of the six letters is sent at 300 ms and the loop
// ends at 360, so 39 ms more makes 99 since that letter and the final 1 ms completes the 100.
TEST_F(ExportPresetFeatureTest, KeystrokesWithin100msGiveOneWriteOfTheWholeName) {
  countUpdates();
  auto store = editor();
  std::string typed;
  for (char letter : std::string("Travel")) {
    typed += letter;
    store->send(PresetF::nameChanged{typed});
    store->advance(60ms);
  }
  EXPECT_EQ(updates(), 0);
  store->advance(39ms);
  EXPECT_EQ(updates(), 0);
  store->advance(1ms);
  store->skipReceivedActions();
  EXPECT_EQ(updates(), 1);
  EXPECT_EQ(stored().name, "Travel");
  // A NULL format is stored explicitly by that first write.
  EXPECT_EQ(stored().formatSettings, ExportFormat::defaultValue());
}

TEST_F(ExportPresetFeatureTest, NamesAreStoredTrimmedAndABlankNameKeepsTheStoredOne) {
  auto store = editor();
  store->send(PresetF::nameChanged{"  Name  "});
  store->advance(100ms);
  store->skipReceivedActions();
  EXPECT_EQ(stored().name, "Name");
  // Trimming happens only on the way to the database; the text in the field keeps the spaces as
  // typed.
  EXPECT_EQ(store->state().name.get(), "  Name  ");

  // The blank name leaves the stored name as it was, so a write could not be seen from that alone.
  // With the format emptied here, its return shows that the write did take place.
  database->write([&](Connection& c) { c.execute(R"(UPDATE "exportPresets" SET "formatSettings" = NULL)"); });
  store->send(PresetF::nameChanged{" \n "});
  store->advance(100ms);
  store->skipReceivedActions();
  EXPECT_EQ(stored().name, "Name");
  EXPECT_EQ(stored().formatSettings, ExportFormat::defaultValue());
}

TEST_F(ExportPresetFeatureTest, ANameAndAFormatChangeWithin100msGiveOneWriteWithBoth) {
  countUpdates();
  auto store = editor();
  store->send(PresetF::nameChanged{"Web"});
  store->advance(50ms);
  // Restarts the wait that the name began, so both go out together at 150 ms. Separate waits would
  // give two updates.
  store->send(PresetF::format{FormatSettingsFeature::formatQualityNumberChanged{80}});
  store->advance(100ms);
  store->skipReceivedActions();
  EXPECT_EQ(updates(), 1);
  EXPECT_EQ(stored().name, "Web");
  // The quality is entered as a percentage and stored as a fraction: 80 becomes 0.8.
  EXPECT_EQ(stored().formatSettings->dataFormat, ExportFormat::DataFormat(ExportFormat::JPGFormat{0.8}));
}

TEST_F(ExportPresetFeatureTest, AppearingAndFileSettingsScheduleNothing) {
  countUpdates();
  auto store = editor();
  store->send(PresetF::onAppear{}, [](PresetF::State& s) { s.hasAppeared = true; });
  store->send(PresetF::onAppear{});
  store->send(PresetF::file{FileSettingsFeature::collisionStrategyChanged{CollisionStrategy::skip}});
  EXPECT_FALSE(store->state().hasPendingWrite);
  // Twice the wait, so a write scheduled by mistake would show up as a second update.
  store->advance(200ms);
  store->skipReceivedActions();
  EXPECT_EQ(updates(), 1);  // the file setting's own write only
}

TEST_F(ExportPresetFeatureTest, AWriteToADeletedRowIsNoError) {
  auto store = editor();
  store->send(PresetF::nameChanged{"Gone"});
  // Deletes the row while the name is still waiting to be written. The late write must neither
  // fail nor bring the row back.
  database->write([&](Connection& c) { deleteExportPreset(c, preset); });
  store->advance(100ms);
  store->skipReceivedActions();
  EXPECT_FALSE(database->read([&](Connection& c) { return findByKey<ExportPreset>(c, preset.id); }));
}

// An editor is made only from a record read whole: a row whose format or
// strategy does not read gives no record, so no editor can write over it.
TEST_F(ExportPresetFeatureTest, ARowThatDoesNotReadGivesNoRecordToEdit) {
  for (const char* assignment : {R"("formatSettings" = '{"later":true}')", R"("collisionStrategy" = '"someday"')"}) {
    database->write([&](Connection& c) {
      // Both columns are emptied first, so the second round fails because of its own strategy and
      // not the format left by the first.
      c.execute(R"(UPDATE "exportPresets" SET "formatSettings" = NULL, "collisionStrategy" = NULL)");
      c.execute(std::string(R"(UPDATE "exportPresets" SET )") + assignment);
    });
    EXPECT_ANY_THROW(database->read([&](Connection& c) { return findByKey<ExportPreset>(c, preset.id); }))
        << assignment;
  }
}

// The mend: a write still waiting when the page goes is carried out.
TEST_F(ExportPresetFeatureTest, TypingANameThenLeavingThePageAt20msStoresTheName) {
  using List = ExportPresetListFeature;
  using Path = StackAction<ExportPresetListPath::State, ExportPresetListPath::Action>;
  auto store = makeStore<List>([] { return List::State{}; });
  // Pushing builds the row's state, so it needs the same dependencies as the list.
  const auto push = withDependencies(prepare(), [&] {
    return Path::pushing(ExportPresetListPath::State(ExportPresetRowFeature::State(preset, false)));
  });
  // The element's id is fixed when the push action is made. Later actions must carry it to reach
  // this page, and the pop names it too.
  const StackElementID id = std::get<Path::push>(push.value).id;
  auto row = [&](ExportPresetRowFeature::Action action) {
    store->send(List::path{Path::elementAction(id, ExportPresetListPath::preset{std::move(action)})});
  };
  store->send(List::path{push});
  row(ExportPresetRowFeature::onAppear{});
  row(ExportPresetRowFeature::settings{PresetF::nameChanged{"Quick"}});
  // Leaves 80 ms of the wait open when the page is popped.
  store->advance(20ms);
  store->send(List::path{Path::popping(id)});
  // Goes well past the full wait, so the check holds whether the write comes on leaving or when
  // its time is up.
  store->advance(200ms);
  store->skipReceivedActions();
  EXPECT_TRUE(store->state().path.empty());
  EXPECT_EQ(stored().name, "Quick");
}

}  // namespace
}  // namespace pelora
