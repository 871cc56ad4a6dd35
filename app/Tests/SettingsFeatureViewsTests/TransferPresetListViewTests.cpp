/*
 * Runs the transfer presets pane and its pushed preset page against a real SQLite file, with a
 * test clock and a test main queue. A widget event becomes an action, the recording reducer notes
 * it and passes it on, and database changes come back through observation into the state and the
 * widgets. Nothing queued arrives by itself, so tests call deliver() or deliverUntil() between
 * acting and checking. Presets that should be listed from the start are created before open().
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <chrono>
#include <filesystem>
#include <thread>

#include "Clocks/Clock.h"
#include "Clocks/Scheduler.h"
#include "Database/Connection.h"
#include "Database/DefaultDatabase.h"
#include "FeatureStoreQt/NavigationStackHost.h"
#include "SettingsFeatureViews/SettingsStyles.h"
#include "SettingsFeatureViews/Transfer/TransferPresetView.h"
#include "SettingsFeatureViews/TransferPresetListView.h"
#include "SettingsFeatureViews/TransferPresetRowView.h"
#include "SettingsModel/PreferenceKeys.h"
#include "SettingsModel/TransferConfiguration.h"
#include "SettingsTestDatabase.h"
#include "TestSupport/Waiting.h"
#include "RevealInFileManager/RevealInFileManager.h"
#include "TokenTemplateField/TokenTemplateField.h"
#include "TransferFeatureViews/TransferSettingsFormSectionsView.h"
#include "ViewTesting.h"

namespace pelora {
namespace {

using namespace std::chrono_literals;
using TransferListF = TransferPresetListFeature;

// The pane, noting the case of every action it reduces (and, for element
// actions, the page's action).
struct RecordingTransferList {
  using State = TransferListF::State;
  using Action = TransferListF::Action;
  // The list is held through a shared pointer, so a copy of this reducer inside the store appends
  // to the same list that the fixture reads.
  std::shared_ptr<std::vector<std::string>> actions = std::make_shared<std::vector<std::string>>();
  Effect<Action> reduce(State& state, const Action& action) const {
    // Keeps the dumped text up to its first parenthesis. A dump without one is kept whole, because
    // find() then returns npos and substr() runs to the end.
    actions->push_back(dumpValue(action).substr(0, dumpValue(action).find('(')));
    return TransferListF{}.reduce(state, action);
  }
};

class TransferPresetListViewTest : public ::testing::Test {
 protected:
  TransferPresetListViewTest() {
    testing::application();
    resetDependencyDefaults();  // fresh preferences
    // The counter separates tests within one process and the process id separates processes
    // running side by side, so no two of them open the same file.
    static int next = 0;
    file = std::filesystem::temp_directory_path() /
           ("transfer-preset-pane-" + std::to_string(::getpid()) + "-" + std::to_string(next++) + ".sqlite");
    // Clears a file left under the same name by an earlier process. A missing file is no error
    // here.
    std::filesystem::remove(file);
    DatabaseConfiguration configuration = settingsDatabaseConfiguration();
    // Runs each observation job at once on the thread that hands it over, instead of passing it to
    // another executor.
    configuration.observationExecutor = [](std::function<void()> job) { job(); };
    database = Database::openPool(file.string(), configuration);
    settingsDatabaseMigrator().migrate(*database);
  }
  ~TransferPresetListViewTest() override {
    // Goes from user to used: the view stands on the store, and the store's dependencies on the
    // database. The files are removed only once the database handle has been dropped, together
    // with the -wal and -shm companions that SQLite keeps beside a database in WAL mode.
    view.reset();
    store.reset();
    database.reset();
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file.string() + suffix);
  }
  // The store and the delivery helpers each apply this setup, so they share one clock and one
  // database. TestMachine goes in first so that the values set after it win for the same key. The
  // closure captures the fixture and must not outlive it.
  std::function<void(DependencyValues&)> prepare() {
    return [this](DependencyValues& values) {
      testing::TestMachine{}.install(values);
      values.set<DefaultDatabaseKey>(*database);
      values.set<ContinuousClockKey>(clock);
      // An empty handler keeps a test from opening the desktop's file manager.
      values.set<RevealInFileManagerKey>(RevealInFileManagerEffect{.handler = [](std::vector<URL>) {}});
    };
  }
  void open() {
    store = withDependencies(prepare(), [&] {
      return std::make_unique<Store<RecordingTransferList>>(TransferListF::State(), recording, prepare());
    });
    view = std::make_unique<TransferPresetListView>(store->view());
    view->resize(640, 640);
    view->show();
    // The state starts without the stored presets, so this waits until it holds as many as the
    // table has rows. With an empty table the condition is true from the start.
    deliverUntil([&] { return std::int64_t(store->state().presets.get().size()) == count("transferPresets"); });
  }
  void deliver() {
    // Runs the main queue first, so that state changes reach the widgets before Qt handles the
    // events they cause. The cast relies on the installed main queue being a TestScheduler.
    withDependencies(prepare(), [] { std::dynamic_pointer_cast<TestScheduler>(dependency<MainQueueKey>())->run(); });
    QCoreApplication::processEvents();
  }
  // Effects run on the task pool: deliver until `done` holds (or a few
  // seconds passed, and the expectations after it say what is off), moving
  // the test clock on each time so that a debounce comes due.
  template <class Done>
  void deliverUntil(Done done, bool advancing = false) {
    bool first = true;
    const auto turn = [&] {
      // The first turn leaves the clock alone, so work that is already due is delivered before
      // time moves. Each later turn adds 100 ms: by the fifth turn the clock has moved 400 ms.
      if (advancing && !first) clock->advance(100ms);
      first = false;
      deliver();
    };
    testing::turnUntil(done, turn,
                       withDependencies(prepare(), [] {
                         return std::dynamic_pointer_cast<TestScheduler>(dependency<MainQueueKey>());
                       }),
                       std::chrono::seconds(5));
  }
  std::int64_t count(const std::string& table) {
    // A table name cannot be a bound SQL parameter, so it is joined into the text. A count query
    // gives one row even for an empty table, so the result can be dereferenced.
    return *database->read([&](Connection& c) { return c.fetchOne<std::int64_t>("SELECT count(*) FROM " + table); });
  }
  TransferPreset create(const std::string& name, const std::string& pathTemplate = "{original}") {
    return database->write([&](Connection& c) {
      return createTransferPreset(c, name, TransferPathTemplate{pathTemplate}, CopiedFilePolicy::verifyDestination,
                                  ExistingFilePolicy::verifyBySize);
    });
  }
  std::string storedName(const TransferPreset::ID& id) {
    // The preset must still exist, because the optional is dereferenced without a check.
    return *database->read([&](Connection& c) {
      return c.fetchOne<std::string>(R"(SELECT "name" FROM "transferPresets" WHERE "id" = ?)", id);
    });
  }
  // The page on top, once its editor is built.
  TransferPresetRowView* page() {
    // The wait ends after its time limit even if no page came, so the result can be null and tests
    // assert on it before use.
    deliverUntil([&] { return view->presetPage() && view->presetPage()->editor(); });
    return view->presetPage();
  }
  std::vector<std::string>& actions() { return *recording.actions; }

  std::shared_ptr<TestClock> clock = TestClock::make();
  std::filesystem::path file;
  std::optional<Database> database;
  RecordingTransferList recording;
  std::unique_ptr<Store<RecordingTransferList>> store;
  std::unique_ptr<TransferPresetListView> view;
};

TEST_F(TransferPresetListViewTest, AnEmptyTableShowsOnlyNoPresetsAndANewPresetOpensFocusedWithTheTagsHint) {
  open();
  EXPECT_TRUE(view->placeholder()->isVisible());
  EXPECT_EQ(view->placeholder()->text(), "No Presets");
  EXPECT_TRUE(view->rows().empty());
  EXPECT_TRUE(view->newPresetButton()->isEnabled());
  EXPECT_TRUE(view->cameraCardSwitch()->isChecked()) << "on where it was never stored";
  testing::grab(view.get(), "transfer-presets-empty");

  view->newPresetButton()->click();
  auto* row = page();
  ASSERT_NE(row, nullptr);
  // A widget reports keyboard focus only while its window is the active one, so the focus check
  // below depends on this.
  view->activateWindow();
  TransferPresetView* editor = row->editor();
  EXPECT_EQ(editor->nameField()->text(), "My Transfer");
  EXPECT_EQ(editor->nameField()->placeholderText(), "Preset Name");
  EXPECT_TRUE(editor->nameField()->font().bold());
  EXPECT_TRUE(editor->nameField()->hasFocus());
  ASSERT_NE(editor->form(), nullptr);
  EXPECT_FALSE(editor->busyIndicator()->isVisible());
  ASSERT_NE(editor->tagsHint(), nullptr);
  EXPECT_TRUE(editor->tagsHint()->isVisible());
  EXPECT_TRUE(editor->tagsHint()->text().startsWith("You can set "));
  EXPECT_TRUE(editor->tagsHint()->text().contains("tags"));
  EXPECT_TRUE(editor->tagsHint()->text().endsWith(" when starting a transfer"));
  EXPECT_EQ(row->removeButton()->text(), "Remove My Transfer");
  testing::grab(view.get(), "transfer-preset-page");

  // Taking the token out hides the hint.
  store->send(TransferListF::path{StackAction<TransferPresetListPath::State, TransferPresetListPath::Action>::elementAction(
      store->state().path.elements[0].id,
      TransferPresetListPath::preset{TransferPresetRowFeature::settings{
          TransferPresetFeature::settings{TransferSettingsFeature::templateTextChanged{"{path}/{original}"}}}})});
  deliver();
  // The template just sent has no token left that is filled in when a transfer starts. The page
  // itself is still showing, so false here means that the hint alone was hidden.
  EXPECT_FALSE(editor->tagsHint()->isVisible());

  // Back on the list, the new preset is its row.
  auto* host = static_cast<QWidget*>(view->stackHost());
  // The back button is looked up by type, so this takes the first tool button found under the
  // host.
  QToolButton* back = host->findChild<QToolButton*>();
  ASSERT_NE(back, nullptr);
  back->click();
  // Going back and listing the new preset both need deliveries, so the test waits for the row
  // before it reads it.
  deliverUntil([&] { return view->rows().size() == 1; });
  ASSERT_EQ(view->rows().size(), 1u);
  EXPECT_FALSE(view->placeholder()->isVisible());
  EXPECT_EQ(view->rows()[0]->nameLabel()->text(), "My Transfer");
  EXPECT_TRUE(store->state().path.empty());
}

TEST_F(TransferPresetListViewTest, ARowsContextMenuAsksToRemoveItWithoutNavigating) {
  create("Weddings");
  create("<b>Trip</b> & more");
  open();
  ASSERT_EQ(view->rows().size(), 2u);
  EXPECT_FALSE(view->placeholder()->isVisible());
  // The preset created second is in the first row, so the rows do not follow the order of
  // creation. Its name carries markup and an ampersand, which a label reading rich text would not
  // show as typed.
  EXPECT_EQ(view->rows()[0]->nameLabel()->text(), "<b>Trip</b> & more") << "names are shown verbatim";
  QMenu* menu = view->rows()[1]->contextMenu();
  ASSERT_EQ(menu->actions().size(), 1);
  EXPECT_EQ(menu->actions()[0]->text(), "Remove Weddings");
  testing::grab(view.get(), "transfer-presets-list");
  // Drops what opening the pane recorded, so the comparison below covers the menu's action alone.
  actions().clear();
  menu->actions()[0]->trigger();
  deliver();
  // The comparison is with the full list, so a navigation action sent alongside would fail it too.
  EXPECT_EQ(actions(), (std::vector<std::string>{".deletePresetButtonTapped"}));
  EXPECT_TRUE(store->state().path.empty());
  auto* box = qobject_cast<QMessageBox*>(view->alert());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->text(), "Remove Weddings?");
  box->reject();
  deliver();
  // Rejecting the question must clear the pending preset and leave both rows in the table.
  EXPECT_FALSE(store->state().pendingDeletionPreset);
  EXPECT_EQ(count("transferPresets"), 2);
}

TEST_F(TransferPresetListViewTest, ARenameInTheEditorRenamesTheRowAndTheRemoveButtonOnceDelivered) {
  const TransferPreset trip = create("Trip");
  open();
  QTest::mouseClick(view->rows()[0], Qt::LeftButton);
  auto* row = page();
  ASSERT_NE(row, nullptr);
  view->activateWindow();
  EXPECT_FALSE(row->editor()->nameField()->hasFocus()) << "a stored preset takes no focus";
  EXPECT_EQ(row->removeButton()->text(), "Remove Trip");
  EXPECT_EQ(row->removeButton()->toolTip(), "Remove Trip");

  row->editor()->nameField()->setFocus();
  // The keys go in at the end of the existing text, so "Trip" plus "s 2025" gives "Trips 2025".
  // Selected text would have been replaced instead.
  QTest::keyClicks(row->editor()->nameField(), "s 2025");
  EXPECT_EQ(row->removeButton()->text(), "Remove Trip") << "nothing is stored yet";
  // The rename is held back by a debounce on the test clock, so this wait has to advance time.
  // With the clock standing still the button would keep the old name until the wait gave up.
  deliverUntil([&] { return row->removeButton()->text() == "Remove Trips 2025"; }, true);
  EXPECT_EQ(storedName(trip.id), "Trips 2025");
  EXPECT_EQ(row->removeButton()->text(), "Remove Trips 2025");
  EXPECT_EQ(row->removeButton()->toolTip(), "Remove Trips 2025");

  // The page's removal asks over the page, with the stored name.
  row->removeButton()->click();
  deliver();
  auto* box = qobject_cast<QMessageBox*>(view->alert());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->text(), "Remove Trips 2025?");
  box->reject();
  deliver();
  static_cast<QWidget*>(view->stackHost())->findChild<QToolButton*>()->click();
  deliverUntil([&] { return !view->rows().empty() && view->rows()[0]->nameLabel()->text() == "Trips 2025"; });
  EXPECT_EQ(view->rows()[0]->nameLabel()->text(), "Trips 2025");
}

TEST_F(TransferPresetListViewTest, APresetDeletedElsewhereLeavesItsPageNamedWithTheBusyIndicator) {
  const TransferPreset trip = create("Trip");
  open();
  QTest::mouseClick(view->rows()[0], Qt::LeftButton);
  auto* row = page();
  ASSERT_NE(row, nullptr);
  // Deletes past the store, so the open page can learn of it only through the database
  // observation.
  database->write([&](Connection& c) { deleteTransferPreset(c, trip.id); });
  // The form exists only while the preset's record does, so its disappearance shows that the
  // deletion has arrived.
  deliverUntil([&] { return row->editor()->form() == nullptr; });
  EXPECT_EQ(row->editor()->form(), nullptr);
  EXPECT_TRUE(row->editor()->busyIndicator()->isVisible());
  EXPECT_EQ(row->removeButton()->text(), "Remove Trip") << "named from the page's own record";
  testing::grab(view.get(), "transfer-preset-page-gone");
  actions().clear();
  row->removeButton()->click();
  deliver();
  EXPECT_EQ(view->alert(), nullptr) << "an unlisted preset is not asked about";
}

TEST_F(TransferPresetListViewTest, TheSwitchSendsOneChangeAndShowsThePreference) {
  open();
  actions().clear();
  QTest::mouseClick(view->cameraCardSwitch(), Qt::LeftButton);
  deliver();
  EXPECT_EQ(actions(), (std::vector<std::string>{".openTransferWhenCameraCardDetectedChanged"}));
  // The switch starts on, so one click turns it off. The state, the widget and the preference read
  // through its own key must then agree.
  EXPECT_FALSE(store->state().openTransferWhenCameraCardDetected.get());
  EXPECT_FALSE(view->cameraCardSwitch()->isChecked());
  EXPECT_FALSE(SharedReaderKey::openTransferWhenCameraCardDetected().get()) << "the transfer window's key";
}

}  // namespace
}  // namespace pelora
