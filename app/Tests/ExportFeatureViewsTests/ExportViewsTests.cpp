// The export views offscreen: the selector, the File menu's items, the
// invisible session rows and the format summaries. Each view is grabbed to
// PNG in the temporary folder to be looked at.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QToolButton>
#include <QWidgetAction>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ExportFeature/ExportFeature.h"
#include "ExportFeature/ExportSelectorFeature.h"
#include "ExportFeatureTestSupport.h"
#include "ExportFeatureViews/ExportCommands.h"
#include "ExportFeatureViews/ExportSelectorView.h"
#include "ExportFeatureViews/ExportSessionsToolbarView.h"
#include "ExportFeatureViews/ExportTechViews.h"
#include "ExportFeatureViews/ExportViewModifier.h"
#include "ExportViewTesting.h"
#include "Clocks/Scheduler.h"
#include "Dependencies/BuiltinDependencies.h"
#include "FeatureStore/Store.h"
#include "FeatureStoreQt/ViewOpacity.h"
#include "PeloraStyles/PrimaryButtons.h"

namespace pelora {
namespace {

using exportviews::application;
using exportviews::grab;

// Records the case of every action and reduces none (the views are looked
// at over states made by hand).
template <class Feature>
struct Recorder {
  using State = typename Feature::State;
  using Action = typename Feature::Action;
  // Shared because the store works on its own copy of the reducer and reduce() is const; the
  // test's copy and the store's copy write to one list.
  std::shared_ptr<std::vector<std::string>> sent = std::make_shared<std::vector<std::string>>();
  Effect<Action> reduce(State&, const Action& action) const {
    // Keeps the case name alone, such as ".task", so the payload of an action is not checked by
    // these tests. Returning an empty effect means nothing follows from it.
    sent->push_back(describeCase(action));
    return {};
  }
};

// A random id for each call, so presets are told apart by id even when their names agree.
ExportConfiguration configuration(const std::string& name, ExportFormat format = ExportFormat::defaultValue()) {
  ExportConfiguration c;
  c.exportPreset.id = ExportPreset::ID(UUID::random());
  c.exportPreset.name = name;
  c.exportPreset.formatSettings = format;
  return c;
}

// `current` is not checked against any preset, which lets a test name one that does not exist.
Project projectRow(std::optional<UUID> current) {
  Project row;
  row.id = 1;
  row.name = "Trip";
  row.currentExportPresetId = current;
  return row;
}

const ProjectLocation kStandalone =
    ProjectLocation::standalone(ProjectPackage{RootURL::fromFileSystemPath("/shoots/Trip.peloraproject")});

// Puts plain values into the shared fetches, so the view can be looked at without a database. A
// test varies just the presets, the current id and the selected photos.
ExportSelectorFeature::State selectorState(std::vector<ExportConfiguration> configurations, std::optional<UUID> current,
                                           WorkingSetIds selected) {
  ExportSelectorFeature::State state;
  state.projectId = 1;
  state.openedProject = SharedReader<std::optional<ProjectLocation>>::constant(kStandalone);
  state.project = SharedFetch<std::optional<Project>>(projectRow(current));
  state.configurations = SharedFetch<std::vector<ExportConfiguration>>(std::move(configurations));
  // The same ids are passed for both arguments, so the count on the button does not depend on
  // which of them is read.
  state.workingSet = SharedFetch<WorkingSet::Value>(WorkingSet::Value(selected, selected));
  return state;
}

// Separators become "---", so a single comparison checks the entries, their order and their
// grouping.
std::vector<std::string> menuTexts(QMenu* menu) {
  std::vector<std::string> texts;
  for (QAction* action : menu->actions()) texts.push_back(action->isSeparator() ? "---" : action->text().toStdString());
  return texts;
}

TEST(ExportSelectorView, WithoutPresetsItPromptsAndOffersOnlyANewPreset) {
  application();
  Recorder<ExportSelectorFeature> recorder;
  Store<Recorder<ExportSelectorFeature>> store(selectorState({}, std::nullopt, {1}), recorder);
  ExportSelectorView view(store.view());
  view.resize(260, view.sizeHint().height());
  // Showing the view sends .task, the first entry in the list expected below.
  view.show();
  EXPECT_EQ(view.menuButton()->text().toStdString(), "Choose an export preset");
  EXPECT_EQ(view.exportButton()->text().toStdString(), "Export");
  // One photo is selected, so it is the missing preset that disables the button.
  EXPECT_FALSE(view.exportButton()->isEnabled());
  EXPECT_FALSE(view.revealInFileManagerButton()->isEnabled());
  EXPECT_TRUE(view.settingsButton()->isEnabled());
  // Fills the menu directly, since this test does not pop it up.
  view.fillMenu();
  // With no presets above it, the separator comes first.
  EXPECT_EQ(menuTexts(view.presetMenu()), (std::vector<std::string>{"---", "New Preset\u2026"}));
  view.settingsButton()->click();
  view.presetMenu()->actions().back()->trigger();
  // Comparing the whole list also shows that nothing else was sent, for instance by filling the
  // menu.
  EXPECT_EQ(*recorder.sent,
            (std::vector<std::string>{".task", ".exportSettingsButtonTapped", ".newPresetButtonTapped"}));
  EXPECT_EQ(view.menuButton()->toolTip().toStdString(), "Change Export Preset");
  EXPECT_EQ(view.exportButton()->toolTip().toStdString(), "Export Selected Photo(s)");
  EXPECT_EQ(view.settingsButton()->toolTip().toStdString(), "Open Export Settings");
  EXPECT_EQ(view.revealInFileManagerButton()->toolTip().toStdString(), "Show in File Manager");
  grab(&view, "export-selector-empty");
}

TEST(ExportSelectorView, NamesTheCurrentPresetAndCountsThePhotos) {
  application();
  ExportFormat png;
  png.dataFormat = ExportFormat::PNGFormat{};
  png.size = ExportFormat::LongEdge{2048};
  auto web = configuration("Web");
  auto archive = configuration("Archive", png);
  Recorder<ExportSelectorFeature> recorder;
  // The current preset is listed second, so a button that simply named the first one would read
  // "Archive" and fail.
  Store<Recorder<ExportSelectorFeature>> store(selectorState({archive, web}, web.exportPreset.id.rawValue, {1, 2, 3}),
                                               recorder);
  ExportSelectorView view(store.view());
  view.resize(260, view.sizeHint().height());
  view.show();
  EXPECT_EQ(view.menuButton()->text().toStdString(), "Web");
  // Three selected ids give "Export 3"; without a usable preset the count is dropped and the text
  // is plain "Export".
  EXPECT_EQ(view.exportButton()->text().toStdString(), "Export 3");
  EXPECT_TRUE(view.exportButton()->isEnabled());
  EXPECT_TRUE(view.revealInFileManagerButton()->isEnabled());
  grab(&view, "export-selector-web");

  view.fillMenu();
  // Presets appear in the order of the configurations, and the current one is not moved to the
  // top.
  EXPECT_EQ(menuTexts(view.presetMenu()), (std::vector<std::string>{"Archive", "Web", "---", "New Preset\u2026"}));
  // Preset entries are widget actions: text() still gives the name, while the summary line is a
  // label inside the widget, found by its object name. Renaming that label breaks these checks.
  auto* entry = static_cast<QWidgetAction*>(view.presetMenu()->actions()[0])->defaultWidget();
  EXPECT_EQ(entry->findChild<QLabel*>("presetSummary")->text().toStdString(), png.summary());
  // "Web" keeps the default format, whose summary is full-quality JPG at the original size.
  EXPECT_EQ(static_cast<QWidgetAction*>(view.presetMenu()->actions()[1])
                ->defaultWidget()
                ->findChild<QLabel*>("presetSummary")
                ->text()
                .toStdString(),
            "JPG 100% \u2022 Original size");
  // Picking Archive is only recorded. Nothing is reduced, so the state goes on naming Web.
  view.presetMenu()->actions()[0]->trigger();
  view.revealInFileManagerButton()->click();
  EXPECT_EQ(*recorder.sent,
            (std::vector<std::string>{".task", ".exportPresetSelected", ".revealInFileManagerButtonTapped"}));
  // popup() returns at once, where exec() would block the test. The menu is closed again after the
  // grab so that it does not stay open over later tests.
  view.presetMenu()->popup(view.mapToGlobal(QPoint(0, view.height())));
  grab(view.presetMenu(), "export-selector-menu");
  view.presetMenu()->close();
}

TEST(ExportSelectorView, AStalePresetReadsAsNoneButKeepsRevealEnabled) {
  application();
  Recorder<ExportSelectorFeature> recorder;
  // The current id is random and matches no configuration, as when the project still names a
  // preset that was deleted.
  Store<Recorder<ExportSelectorFeature>> store(selectorState({configuration("Web")}, UUID::random(), {1}), recorder);
  ExportSelectorView view(store.view());
  EXPECT_EQ(view.menuButton()->text().toStdString(), "Choose an export preset");
  EXPECT_EQ(view.exportButton()->text().toStdString(), "Export");
  EXPECT_FALSE(view.exportButton()->isEnabled());
  // Reveal needs only an id to be set, while Export needs that id to match a preset. With no id at
  // all, as in the first test, both are disabled.
  EXPECT_TRUE(view.revealInFileManagerButton()->isEnabled());
}

// --- The File menu

ExportFeature::State featureState(std::vector<ExportConfiguration> configurations, std::optional<UUID> current,
                                  WorkingSetIds selected) {
  // Sets the same five members as selectorState, for ExportFeature's own state type.
  ExportFeature::State state;
  state.projectId = 1;
  state.openedProject = SharedReader<std::optional<ProjectLocation>>::constant(kStandalone);
  state.project = SharedFetch<std::optional<Project>>(projectRow(current));
  state.configurations = SharedFetch<std::vector<ExportConfiguration>>(std::move(configurations));
  state.workingSet = SharedFetch<WorkingSet::Value>(WorkingSet::Value(selected, selected));
  return state;
}

TEST(ExportMenu, WithoutAWindowEverythingIsDisabledAndThereIsNoSeparator) {
  application();
  QMenu file;
  // Without a store the items are still added, disabled, so the menu keeps its shape and its
  // shortcut.
  addFileMenuExportItems(&file, std::nullopt);
  ASSERT_EQ(file.actions().size(), 2);
  EXPECT_EQ(file.actions()[0]->text().toStdString(), "Export Selected");
  EXPECT_FALSE(file.actions()[0]->isEnabled());
  // Qt maps Qt::CTRL to the Command key on macOS, so one sequence covers both kinds of keyboard.
  EXPECT_EQ(file.actions()[0]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_E));
  QMenu* presets = file.actions()[1]->menu();
  // menu() is null for an action without a submenu, so this is asserted before the pointer is
  // used.
  ASSERT_TRUE(presets);
  EXPECT_EQ(presets->title().toStdString(), "Change Export Preset");
  // A submenu is enabled or disabled through its menuAction, the entry that stands for it in the
  // parent menu.
  EXPECT_FALSE(presets->menuAction()->isEnabled());
  EXPECT_EQ(menuTexts(presets), std::vector<std::string>{"Manage Presets\u2026"});
  EXPECT_FALSE(presets->actions()[0]->isEnabled());
  ExportSelectedCommand command(std::nullopt);
  command.perform();  // does nothing
}

TEST(ExportMenu, ChecksTheCurrentPresetAndNamesItInTheCommand) {
  application();
  auto web = configuration("Web");
  auto print = configuration("Print");
  Recorder<ExportFeature> recorder;
  Store<Recorder<ExportFeature>> store(featureState({web, print}, web.exportPreset.id.rawValue, {4, 5}), recorder);
  QMenu file;
  addFileMenuExportItems(&file, store.view());
  // The title names the preset in curly quotes, and does so only while the current id matches one.
  EXPECT_EQ(file.actions()[0]->text().toStdString(), "Export Selected with \u201CWeb\u201D");
  EXPECT_TRUE(file.actions()[0]->isEnabled());
  QMenu* presets = file.actions()[1]->menu();
  EXPECT_TRUE(presets->menuAction()->isEnabled());
  EXPECT_EQ(menuTexts(presets), (std::vector<std::string>{"Web", "Print", "---", "Manage Presets\u2026"}));
  EXPECT_TRUE(presets->actions()[0]->isChecked());
  EXPECT_FALSE(presets->actions()[1]->isChecked());
  // Index 1 is "Print" and 3 is "Manage Presets…"; index 2 is the separator.
  presets->actions()[1]->trigger();
  presets->actions()[3]->trigger();
  file.actions()[0]->trigger();
  // The actions come in the order of the triggers. Unlike showing the selector, building this menu
  // sends nothing of its own.
  EXPECT_EQ(*recorder.sent, (std::vector<std::string>{".exportPresetSelected", ".exportSettingsButtonTapped",
                                                      ".exportSelectedComand"}));

  // The current preset deleted: nothing checked, the plain title, disabled.
  Store<Recorder<ExportFeature>> stale(featureState({print}, web.exportPreset.id.rawValue, {4}), recorder);
  QMenu other;
  addFileMenuExportItems(&other, stale.view());
  EXPECT_EQ(other.actions()[0]->text().toStdString(), "Export Selected");
  // One photo is selected, so it is the unmatched preset id that disables the command.
  EXPECT_FALSE(other.actions()[0]->isEnabled());
  EXPECT_FALSE(other.actions()[1]->menu()->actions()[0]->isChecked());

  // No presets: disabled even with a window.
  Store<Recorder<ExportFeature>> none(featureState({}, std::nullopt, {4}), recorder);
  QMenu empty;
  addFileMenuExportItems(&empty, none.view());
  // The submenu is disabled as a whole, though its "Manage Presets…" entry is still listed.
  EXPECT_FALSE(empty.actions()[1]->menu()->menuAction()->isEnabled());
  EXPECT_EQ(menuTexts(empty.actions()[1]->menu()), std::vector<std::string>{"Manage Presets\u2026"});
}

// --- The session rows

TEST(ExportSessionsView, RowsStartOnceShowProgressAndTheirAlert) {
  application();
  Recorder<ExportSessionsFeature> recorder;
  ExportSessionsFeature::State state;
  // The first session has no progress and the second is given 0.4, which covers both ways a bar
  // can look.
  state.sessions.append(ExportSessionFeature::State{.id = UUID::fromInteger(1), .batch = batchOf(2)});
  auto second = ExportSessionFeature::State{.id = UUID::fromInteger(2), .batch = batchOf(1)};
  second.progress = 0.4;
  state.sessions.append(second);
  Store<Recorder<ExportSessionsFeature>> store(std::move(state), recorder);
  ExportSessionsToolbarView view(store.view());
  view.show();
  QCoreApplication::processEvents();
  ASSERT_EQ(view.rows().size(), 2u);
  EXPECT_EQ(view.layout()->contentsMargins(), QMargins(10, 10, 10, 10));
  // With minimum and maximum both 0, a QProgressBar shows a busy indicator instead of a value.
  EXPECT_EQ(view.rows()[0]->progressBar()->maximum(), 0) << "nil progress is indeterminate";
  // Progress of 0.4 reads as 400, so the bar counts in thousandths.
  EXPECT_EQ(view.rows()[1]->progressBar()->value(), 400);
  grab(&view, "export-session-rows");
  view.hide();
  view.show();  // each appearance sends start; the session starts only once
  // Two rows shown twice make 4 sends. The recorder does not reduce, so isStarted stays false
  // here; ignoring the repeated start is the reducer's part. The recorded name is that of the
  // outer case, ".sessions", and does not tell start from other session actions.
  EXPECT_EQ(std::count(recorder.sent->begin(), recorder.sent->end(), ".sessions"), 4);
  view.rows()[1]->cancelButton()->click();
  // The total goes from 4 to 5, so the tap sent one action and showing the rows sent nothing
  // besides the starts.
  EXPECT_EQ(recorder.sent->size(), 5u);

  // With no session: no row, no padding.
  Store<Recorder<ExportSessionsFeature>> empty(ExportSessionsFeature::State{}, recorder);
  ExportSessionsToolbarView none(empty.view());
  EXPECT_TRUE(none.rows().empty());
  // The margins fall from 10 to 0 with the last row, so an empty list takes up no space in the
  // toolbar.
  EXPECT_EQ(none.layout()->contentsMargins(), QMargins(0, 0, 0, 0));
}

TEST(ExportSessionsView, AFailedSessionShowsItsAlertFromItsInvisibleRow) {
  application();
  ExportSessionsFeature::State state;
  auto session = ExportSessionFeature::State{.id = UUID::fromInteger(1), .batch = batchOf(1)};
  // With isStarted set, the start sent when the row appears does not run the batch again.
  session.isStarted = true;  // its run failed already
  session.alert = AlertState<ExportSessionFeature::AlertAction>{
      ExportSessionFeature::alertTitle, std::string(ExportSessionFeature::alertMessage) + "\n\nThe file could not be written.",
      {}};
  state.sessions.append(session);
  // The real reducer this time, not the recorder, because dismissing the alert has to lead to the
  // session's removal.
  Store<ExportSessionsFeature> store(std::move(state));
  QWidget window;
  window.resize(400, 300);
  // Declared after its parent window and so destroyed first, which takes it out of the parent
  // before the window deletes its children.
  ExportSessionsToolbarView view(store.view(), &window);
  // Makes the rows invisible, as the test needs: the alert has to show even when the row that
  // presents it does not.
  setViewOpacity(&view, false);
  window.show();
  QCoreApplication::processEvents();
  ASSERT_EQ(view.rows().size(), 1u);
  // The cast gives null if the alert is another kind of widget, and the assertion below stops the
  // test there.
  auto* box = qobject_cast<QMessageBox*>(view.rows()[0]->alert());
  ASSERT_TRUE(box);
  EXPECT_TRUE(box->isVisible());
  EXPECT_EQ(box->text().toStdString(), "Sorry, the export failed");
  // Spelled out in full although the state was built from the feature's constants, so a change to
  // their wording is noticed here.
  EXPECT_EQ(box->informativeText().toStdString(),
            "There was a problem while writing the file to disk.\n\nThe file could not be written.");
  grab(box, "export-failure-alert");
  box->buttons()[0]->click();  // dismissing ends the session
  // Work posted to the main queue waits in the test scheduler until run() is called, so the
  // removal would not have happened yet without this line.
  std::dynamic_pointer_cast<TestScheduler>(dependency<MainQueueKey>())->run();
  QCoreApplication::processEvents();
  // The message is evaluated only when the expectation fails, that is when a session is left, so
  // sessions[0] exists whenever it is read.
  EXPECT_TRUE(store.view().state().sessions.empty())
      << "alert " << bool(store.view().state().sessions[0].alert) << " " << dumpValue(store.view().state());
}

TEST(ExportTechViews, ShowTheFormatsOneLine) {
  application();
  ExportFormatTechView format(ExportFormat::defaultValue());
  EXPECT_EQ(format.text().toStdString(), "JPG 100% \u2022 Original size");
  // Default settings contain the default format, so both views must show the same line.
  ExportSettingsTechView settings(ExportSettings{});
  EXPECT_EQ(settings.text().toStdString(), "JPG 100% \u2022 Original size");
  grab(&format, "export-format-summary");
}

}  // namespace
}  // namespace pelora
