/*
 * Drives the format section and the preset pane through their real widgets, checking what they
 * show and which actions reach the store. Both fixtures wrap the feature under test in a recorder,
 * so a test can act on a widget and then compare case names, state or text. The format section
 * works on a state built by the test, while the pane lists presets from a temporary SQLite file.
 * The pane's query results arrive when the test scheduler is run, so rows are inserted before the
 * pane opens.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <filesystem>

#include "Clocks/Scheduler.h"
#include "Database/Connection.h"
#include "Database/DefaultDatabase.h"
#include "SettingsFeatureViews/Export/ExportPresetView.h"
#include "SettingsFeatureViews/Export/FormatSettingsView.h"
#include "SettingsFeatureViews/ExportPresetListView.h"
#include "SettingsFeatureViews/ExportPresetRowView.h"
#include "SettingsFeatureViews/SettingsStyles.h"
#include "SettingsModel/ExportConfiguration.h"
#include "SettingsTestDatabase.h"
#include "RevealInFileManager/RevealInFileManager.h"
#include "SharedState/UserPreferences.h"
#include "ViewTesting.h"

namespace pelora {
namespace {

using FormatF = FormatSettingsFeature;
using PresetListF = ExportPresetListFeature;

// A feature that notes the case of every action it reduces.
template <class Feature>
struct Recording {
  using State = typename Feature::State;
  using Action = typename Feature::Action;
  // Shared, so that copies of the recorder write to one list and the const reduce can still append
  // to it.
  std::shared_ptr<std::vector<std::string>> actions = std::make_shared<std::vector<std::string>>();
  Effect<Action> reduce(State& state, const Action& action) const {
    actions->push_back(describeCase(action));
    return Feature{}.reduce(state, action);
  }
};

QStringList items(QComboBox* box) {
  QStringList out;
  for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
  return out;
}

// -- The format section ---------------------------------------------------------

class FormatSettingsViewTest : public ::testing::Test {
 protected:
  // The application has to exist before the first widget. The pane is shown here because a child
  // widget counts as visible only while its ancestors are, and the tests rely on isVisible().
  FormatSettingsViewTest() {
    testing::application();
    resetDependencyDefaults();
    pane = std::make_unique<QWidget>();
    applySettingsStyle(pane.get());
    pane->resize(600, 420);
    pane->show();
  }
  // The view goes before the store it is built on, and while its parent pane still lives. A
  // QWidget deletes its children, so a pane destroyed first would delete a view that the
  // unique_ptr deletes again.
  ~FormatSettingsViewTest() override {
    view.reset();
    store.reset();
  }
  void open(ExportFormat format) {
    store = std::make_unique<Store<Recording<FormatF>>>(FormatF::State(Shared<ExportFormat>(format)), recording);
    view = std::make_unique<FormatSettingsView>(store->view(), pane.get());
    view->resize(600, 420);
    view->show();
    QCoreApplication::processEvents();
  }
  static ExportFormat format(ExportFormat::DataFormat data, ExportFormat::ColorSpace space = ExportColorSpace::sRGB) {
    ExportFormat f;
    f.dataFormat = std::move(data);
    f.colorSpace = space;
    return f;
  }
  // Picks a row as a user would. Setting the index in code does not emit activated, so the signal
  // is sent by hand. A text without a row gives index -1, and the assertion then leaves this
  // helper but not the calling test.
  void choose(QComboBox* box, const QString& text) {
    const int index = box->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    box->setCurrentIndex(index);
    emit box->activated(index);
  }

  Recording<FormatF> recording;
  std::unique_ptr<QWidget> pane;
  std::unique_ptr<Store<Recording<FormatF>>> store;
  std::unique_ptr<FormatSettingsView> view;
};

TEST_F(FormatSettingsViewTest, EachFileFormatShowsItsOwnControls) {
  open(format(ExportFormat::JPGFormat{0.85}));
  EXPECT_FALSE(view->bitDepthPicker()->isVisible());
  EXPECT_EQ(view->secondRowLabel()->text(), "JPG Quality");
  EXPECT_TRUE(view->qualitySlider()->isVisible());
  // The stored quality 0.85 appears as a whole percentage: 85 on the slider, "85%" on its label.
  EXPECT_EQ(view->slider()->value(), 85);
  EXPECT_EQ(view->qualityLabel()->text(), "85%");
  EXPECT_FALSE(view->colorProfileDescription()->isVisible());  // sRGB
  testing::grab(view.get(), "format-settings-jpg");

  // The same view is switched from format to format, so the controls of the previous one must also
  // go away.
  choose(view->formatPicker(), "PNG");
  EXPECT_TRUE(view->bitDepthPicker()->isVisible());
  EXPECT_EQ(items(view->bitDepthPicker()), (QStringList{"8 Bit", "16 Bit"}));
  EXPECT_EQ(view->secondRowLabel()->text(), "PNG Filter");
  EXPECT_EQ(items(view->pngFilterPicker()), (QStringList{"None", "Adaptive"}));
  EXPECT_FALSE(view->qualitySlider()->isVisible());

  choose(view->formatPicker(), "TIFF");
  EXPECT_EQ(view->secondRowLabel()->text(), "TIFF Compression");
  EXPECT_EQ(items(view->tiffCompressionPicker()), (QStringList{"None", "LZW", "ZIP"}));
  EXPECT_EQ(items(view->colorProfilePicker()),
            (QStringList{"Adobe RGB", "Display P3", "ITU-R BT.2020", "ProPhoto RGB", "sRGB"}));
}

TEST_F(FormatSettingsViewTest, AFilterWithoutARowSelectsNone) {
  // The stored filter is paeth, but the picker's rows are None and Adaptive. Index -1 leaves the
  // box without a selection instead of showing a filter that isn't stored.
  open(format(ExportFormat::PNGFormat{ExportPixelFormat::rgba8, PNGCompressionFilter::paeth}));
  EXPECT_EQ(view->pngFilterPicker()->currentIndex(), -1);
  choose(view->pngFilterPicker(), "Adaptive");
  EXPECT_EQ(store->state().pngCompressionFilter, PNGCompressionFilter::adaptive);
}

TEST_F(FormatSettingsViewTest, AResizeShowsTheEdgeFieldWhichTakesOnlyPossibleLengths) {
  open(format(ExportFormat::JPGFormat{1.0}, ExportColorSpace::itur2020));
  EXPECT_FALSE(view->edgeGroup()->isVisible());
  EXPECT_FALSE(view->sizeDescription()->isVisible());
  EXPECT_EQ(view->colorProfileDescription()->text(), "ITU-R BT.2020 for color-managed workflows that require it.");
  choose(view->sizePicker(), "Short Side");
  EXPECT_TRUE(view->edgeGroup()->isVisible());
  EXPECT_EQ(view->sizeDescription()->text(), "Resized to the shorter side, preserving aspect ratio.");
  // Formatted with the current locale, since the grouping of 4096 differs between machines, as in
  // "4,096" or "4.096".
  EXPECT_EQ(view->edgeField()->text(), QLocale().toString(4096));
  EXPECT_NE(view->edgeGroup()->findChild<QLabel*>(), nullptr);
  EXPECT_EQ(view->edgeGroup()->findChild<QLabel*>()->text(), "pixels");

  // Drops what opening and choosing "Short Side" recorded, so the list holds only what the edge
  // field sends.
  recording.actions->clear();
  // No number, zero and a length too large for the field: each ends the edit without an action.
  // The signal is emitted by hand because setText does not send editingFinished.
  for (const char* refused : {"abc", "0", "70000"}) {
    view->edgeField()->setText(refused);
    emit view->edgeField()->editingFinished();
  }
  EXPECT_TRUE(recording.actions->empty());
  view->edgeField()->setText("2000");
  emit view->edgeField()->editingFinished();
  EXPECT_EQ(*recording.actions, (std::vector<std::string>{".sizeEdgePixelsChanged"}));
  EXPECT_EQ(store->state().format.get().size, ExportFormat::Size(ExportFormat::ShortEdge{2000}));
  testing::grab(view.get(), "format-settings-short-side");
}

TEST_F(FormatSettingsViewTest, TheSliderSendsItsNumber) {
  open(format(ExportFormat::HEIFFormat{0.9}));
  EXPECT_EQ(items(view->bitDepthPicker()), (QStringList{"8 Bit", "10 Bit"}));
  EXPECT_EQ(view->secondRowLabel()->text(), "HEIC Quality");
  // Unlike a combo box's activated, the slider's valueChanged is also sent for changes made in
  // code, so setting 70 is enough to store 0.7.
  view->slider()->setValue(70);
  EXPECT_EQ(store->state().format.get().dataFormat, ExportFormat::DataFormat(ExportFormat::HEIFFormat{0.7}));
  EXPECT_EQ(view->qualityLabel()->text(), "70%");
}

// -- The pane -------------------------------------------------------------------

class ExportPresetListViewTest : public ::testing::Test {
 protected:
  ExportPresetListViewTest() {
    testing::application();
    static int next = 0;
    // The process id keeps test processes running side by side apart, and the counter does so for
    // the tests within one process. A file left by an earlier process with the same id is removed
    // before opening.
    file = std::filesystem::temp_directory_path() /
           ("export-preset-pane-" + std::to_string(::getpid()) + "-" + std::to_string(next++) + ".sqlite");
    std::filesystem::remove(file);
    DatabaseConfiguration configuration = settingsDatabaseConfiguration();
    // Runs observation jobs at once on the calling thread, so no background thread decides when a
    // query is fetched again.
    configuration.observationExecutor = [](std::function<void()> job) { job(); };
    database = Database::openPool(file.string(), configuration);
    settingsDatabaseMigrator().migrate(*database);
  }
  // The database closes after its users and before its files are deleted. SQLite may leave "-wal"
  // and "-shm" files beside the main one, and removing a file that isn't there is no error.
  ~ExportPresetListViewTest() override {
    view.reset();
    store.reset();
    database.reset();
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file.string() + suffix);
  }
  // The returned function reads the database when it is called, so the database must be open by
  // then. The reveal handler does nothing, which keeps tests from opening a file manager.
  std::function<void(DependencyValues&)> prepare() {
    return [this](DependencyValues& values) {
      testing::TestMachine{}.install(values);
      values.set<DefaultDatabaseKey>(*database);
      values.set<RevealInFileManagerKey>(RevealInFileManagerEffect{.handler = [](std::vector<URL>) {}});
    };
  }
  void open() {
    // The state is built inside withDependencies, so whatever it looks up during construction
    // finds the test's values. The store is given the same overrides.
    store = withDependencies(prepare(), [&] {
      return std::make_unique<Store<Recording<PresetListF>>>(PresetListF::State(), recording, prepare());
    });
    view = std::make_unique<ExportPresetListView>(store->view());
    view->resize(640, 560);
    view->show();
    deliver();
  }
  // Runs the work waiting on the main queue, then Qt's pending events. The cast needs the main
  // queue to be a TestScheduler under these overrides, as any other type would give a null
  // pointer.
  void deliver() {
    withDependencies(prepare(), [] { std::dynamic_pointer_cast<TestScheduler>(dependency<MainQueueKey>())->run(); });
    QCoreApplication::processEvents();
  }
  // Sets the name alone and leaves the rest to the draft's defaults, which is why a row's summary
  // can be compared with that of the default format.
  ExportPreset insert(const std::string& name) {
    return database->write([&](Connection& c) { return insertReturning(c, ExportPreset::Draft{.name = name}); });
  }

  std::filesystem::path file;
  std::optional<Database> database;
  Recording<PresetListF> recording;
  std::unique_ptr<Store<Recording<PresetListF>>> store;
  std::unique_ptr<ExportPresetListView> view;
};

TEST_F(ExportPresetListViewTest, WithoutPresetsThePlaceholderShowsAndNewPresetStaysOn) {
  open();
  EXPECT_TRUE(view->placeholder()->isVisible());
  EXPECT_EQ(view->placeholder()->text(), "No Presets");
  EXPECT_TRUE(view->rows().empty());
  EXPECT_TRUE(view->newPresetButton()->isEnabled());
  recording.actions->clear();
  testing::grab(view.get(), "export-presets-empty");
  view->newPresetButton()->click();
  // The click's own action must come first, and others may follow it. The list was cleared above
  // so that front() is not an action from opening.
  EXPECT_EQ(recording.actions->front(), ".addPresetButtonTapped");
  deliver();
  EXPECT_EQ(store->state().path.size(), 1u);
}

TEST_F(ExportPresetListViewTest, RowsShowNamesVerbatimWithTheirFormats) {
  // Braces, an ampersand and tags would change if the name were read as a template, a mnemonic or
  // rich text.
  insert("{preset} & <b>Web</b>");
  const auto broken = insert("Broken");
  database->write([&](Connection& c) {
    // A lone brace is not complete JSON, so these settings cannot be decoded. The row must still
    // be listed, and still be removable.
    c.execute(R"(UPDATE "exportPresets" SET "formatSettings" = '{' WHERE "id" = ?)", broken.id);
  });
  open();
  ASSERT_EQ(view->rows().size(), 2u);
  EXPECT_FALSE(view->placeholder()->isVisible());
  EXPECT_EQ(view->rows()[0]->nameLabel()->text(), "Broken");
  EXPECT_EQ(view->rows()[0]->summaryLabel()->text(), "Unreadable settings");
  EXPECT_EQ(view->rows()[1]->nameLabel()->text(), "{preset} & <b>Web</b>");
  EXPECT_EQ(view->rows()[1]->summaryLabel()->text(),
            QString::fromStdString(ExportFormat::defaultValue().summary()));
  ASSERT_EQ(view->rows()[0]->contextMenu()->actions().size(), 1);
  EXPECT_EQ(view->rows()[0]->contextMenu()->actions()[0]->text(), "Remove Broken");
  EXPECT_FALSE(view->rows()[0]->contextMenu()->actions()[0]->icon().isNull());
  EXPECT_EQ(view->rows()[0]->contextMenu()->actions()[0]->property("entryRole").toString(), "destructive");
  for (auto* row : view->rows()) {
    auto* symbol = row->findChild<QLabel*>(QStringLiteral("presetSymbol"));
    ASSERT_NE(symbol, nullptr);
    EXPECT_FALSE(symbol->pixmap().isNull());
  }
  testing::grab(view.get(), "export-presets-list");

  // The unreadable preset's page says so and holds no editor.
  QTest::mouseClick(view->rows()[0], Qt::LeftButton);
  QCoreApplication::processEvents();
  auto* rowView = view->presetPage();
  ASSERT_NE(rowView, nullptr);
  EXPECT_TRUE(rowView->unreadableNote()->isVisible());
  EXPECT_EQ(rowView->editor(), nullptr);
  EXPECT_EQ(rowView->removeButton()->text(), "Remove Broken");
  EXPECT_FALSE(rowView->removeButton()->icon().isNull());
  // Showing the page must not write anything back: the stored text is still the lone brace.
  EXPECT_EQ(*database->read([&](Connection& c) {
    return c.fetchOne<std::string>(R"(SELECT "formatSettings" FROM "exportPresets" WHERE "id" = ?)", broken.id);
  }), "{");
}

TEST_F(ExportPresetListViewTest, APageShowsItsEditorOnceBuiltAndItsRemovalAsksOverIt) {
  insert("Archival");
  open();
  QTest::mouseClick(view->rows()[0], Qt::LeftButton);
  QCoreApplication::processEvents();
  auto* rowView = view->presetPage();
  ASSERT_NE(rowView, nullptr);
  ASSERT_NE(rowView->editor(), nullptr);  // built on the page's first showing
  EXPECT_FALSE(rowView->unreadableNote()->isVisible());
  EXPECT_NE(rowView->editor()->formatSettings(), nullptr);
  testing::grab(view.get(), "export-preset-page");

  rowView->removeButton()->click();
  QCoreApplication::processEvents();
  auto* box = qobject_cast<QMessageBox*>(view->alert());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->text(), "Remove Archival?");
  // Rejecting the box stands for cancelling. Both the confirmation and the preset waiting for
  // deletion must be cleared, or the state would still hold a removal nobody confirmed.
  box->reject();
  QCoreApplication::processEvents();
  EXPECT_FALSE(store->state().deleteConfirmation);
  EXPECT_FALSE(store->state().pendingDeletionPreset);
}

}  // namespace
}  // namespace pelora
