// The toolbar's views offscreen: what each control shows and the one action
// it sends, the status panel's summary and popover, and the whole panel
// grabbed in grid and develop modes.
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QTest>
#include <memory>

#include "AppCommand/KeyboardLayoutModel.h"
#include "Dependencies/BuiltinDependencies.h"
#include "FeatureStore/Store.h"
#include "TestSupport/TestSupport.h"
#include "ToolbarPanelFeatureViews/ModeButtons.h"
#include "ToolbarPanelFeatureViews/StatusPanel.h"
#include "ToolbarPanelFeatureViews/ToolbarPanelStyles.h"
#include "ToolbarPanelFeatureViews/ToolbarPanelView.h"
#include "ToolbarPanelFeatureViews/ViewControls.h"
#include "ViewTesting.h"

namespace pelora {
namespace {

using F = ToolbarPanelFeature;

// A fixed id shared by the export sessions below, so that an expected action such as
// cancelExportButtonTapped can be built and compared whole.
const UUID exportId = UUID::fromString("00000000-0000-4000-8000-0000000000E1").value();

// The toolbar feature, keeping every action it is sent.
struct Recording {
  using State = F::State;
  using Action = F::Action;
  // Held by pointer so that copies of this reducer append to one list. It also lets reduce, which
  // is const, still record.
  std::shared_ptr<std::vector<Action>> log = std::make_shared<std::vector<Action>>();
  // Logs before reducing, so the list is in the order of arrival. The effect is passed on
  // untouched, so delegate actions it sends come through here too and are logged after their
  // cause.
  Effect<Action> reduce(State& state, const Action& action) const {
    log->push_back(action);
    return F{}.reduce(state, action);
  }
};

// Matches the whole title and gives the first match, or null when there is none. Callers trigger
// the result directly, so the title passed must be one the menu has.
QAction* item(QMenu* menu, const QString& text) {
  for (QAction* action : menu->actions())
    if (action->text() == text) return action;
  return nullptr;
}
// Collects over the whole menu in its order, so a menu with two inline pickers can give two
// titles, as the zoom picker does.
QStringList checkedItems(QMenu* menu) {
  QStringList result;
  for (QAction* action : menu->actions())
    if (action->isChecked()) result << action->text();
  return result;
}
// The titles of the menu's inline pickers.
QStringList sections(QMenu* menu) {
  QStringList result;
  // A picker's title is a separator that carries text. Separators without text merely divide items
  // and are passed over.
  for (QAction* action : menu->actions())
    if (action->isSeparator() && !action->text().isEmpty()) result << action->text();
  return result;
}
// What can be chosen, in menu order and over all sections; the section titles are separators and
// so drop out.
QStringList choices(QMenu* menu) {
  QStringList result;
  for (QAction* action : menu->actions())
    if (!action->isSeparator()) result << action->text();
  return result;
}

class ToolbarPanelViewTest : public ::testing::Test {
 protected:
  // The application has to exist before a test makes a widget. The locale is process-wide and is
  // pinned because the tests compare grouped numbers such as "12,000".
  ToolbarPanelViewTest() {
    testing::application();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  }
  ~ToolbarPanelViewTest() override {
    // The audition lives outside the fixture, so it is cleared here or a pill left on by one test
    // would show in the next. The view goes before the store it was made from.
    sharedAudition().set(std::nullopt);
    view.reset();
    store.reset();
  }

  // Builds a store and a shown view from the fixture's shared values and the given status. It can
  // be called again within a test, but pointers into the former view are then dead, and the log
  // goes on from where it was.
  void make(ProjectMode mode, ToolbarPanelStatus status = {}) {
    navSession.set(NavSession(mode));
    F::State state;
    state.projectId = 1;
    // The mode and the working set are handed over as readers, while the color, columns and zoom
    // below are handed over as the shared values themselves. That is how a test sees a reducer's
    // write in its own member, and how a later set on navSession reaches the view.
    state.navSession = navSession.reader();
    state.workingSet = workingSet.reader();
    state.canvasColor = canvasColor;
    state.gridColumns = gridColumns;
    state.zoomSettings = zoomSettings;
    state.exporting = status.exporting;
    state.importing = status.importing;
    state.edits = status.edits;
    // The reducer gets the fixture's log in place of its own default one; otherwise sent() would
    // stay empty.
    store = std::make_unique<Store<Recording>>(std::move(state), Recording{log});
    view = std::make_unique<ToolbarPanelView>(store->view());
    // Only the width is imposed. The height stays the one the view gave itself, which the last
    // test checks to be 52.
    view->resize(640, view->height());
    // Needed for the visibility checks: isVisible() is false for a child as long as its window has
    // not been shown.
    view->show();
  }
  // Delivers shared changes made outside the store to its observers.
  void deliver() { std::dynamic_pointer_cast<TestScheduler>(dependency<MainQueueKey>())->advance(); }
  // The actions sent by the views (the delegate actions the reducer sends
  // back are left out).
  std::vector<F::Action> sent() const {
    // A new copy on each call, covering everything since the fixture was made; expected sizes in a
    // test therefore add up over its clicks.
    std::vector<F::Action> result;
    for (const auto& action : *log)
      if (!std::holds_alternative<F::delegate>(action)) result.push_back(action);
    return result;
  }
  // Writes a picture only when a folder for grabs is configured; without one it does nothing and
  // the test is unaffected.
  void saveGrab(const char* name) {
    if (auto folder = testing::testGrabsDirectory()) view->grab().save(QString::fromStdString((*folder / name).string()));
  }

  Shared<NavSession> navSession{NavSession(ProjectMode::grid)};
  Shared<WorkingSet::Value> workingSet{WorkingSet::Value({1, 2, 3, 4, 5}, {3}, 3)};
  Shared<CanvasColor> canvasColor{CanvasColor::white};
  Shared<PhotoGridColumns> gridColumns{PhotoGridColumns()};
  Shared<ZoomSettings> zoomSettings{ZoomSettings()};
  std::shared_ptr<std::vector<F::Action>> log = std::make_shared<std::vector<F::Action>>();
  // Declared after the shared values and before the view, since members are destroyed in reverse
  // order: the view first, then the store, then what both refer to.
  std::unique_ptr<Store<Recording>> store;
  std::unique_ptr<ToolbarPanelView> view;
};

TEST_F(ToolbarPanelViewTest, ModeButtonsLightTheCurrentModeAndForwardEveryClick) {
  make(ProjectMode::grid);
  ToolbarModesView* modes = view->modes();
  EXPECT_TRUE(modes->button(ProjectMode::grid)->isSelected());
  // The tooltip is the mode's name, an en dash and the label of its key. Crop, whose key has no
  // label here, gets the bare name without the dash.
  EXPECT_EQ(modes->button(ProjectMode::grid)->toolTip(), QString::fromUtf8("Grid \u2013 \u238B"));
  EXPECT_EQ(modes->button(ProjectMode::develop)->toolTip(), QString::fromUtf8("Develop \u2013 \u23CE"));
  EXPECT_EQ(modes->button(ProjectMode::crop)->toolTip(), "Crop") << "the test layout has no label for the K key";
  // Single mode exists as a mode but has no button, so looking it up gives null.
  EXPECT_EQ(modes->button(ProjectMode::single), nullptr);
  // With NoFocus a click leaves the keyboard focus where it was, so keys keep going to the view
  // that had them.
  for (ProjectMode mode : {ProjectMode::grid, ProjectMode::develop, ProjectMode::crop})
    EXPECT_EQ(modes->button(mode)->focusPolicy(), Qt::NoFocus);

  QTest::mouseClick(modes->button(ProjectMode::grid), Qt::LeftButton);
  ASSERT_EQ(sent().size(), 1u);
  EXPECT_EQ(sent()[0], F::Action(F::modeButtonTapped{ProjectMode::grid})) << "the current mode is forwarded too";
  // Read from the raw log because sent() filters delegates out. One click thus leaves two entries
  // there: the tap, then the delegate action with the same mode.
  EXPECT_EQ(log->back(), F::Action(F::delegate{F::Delegate{F::Delegate::didSelectMode{ProjectMode::grid}}}));

  // In single mode none is lit.
  navSession.set(NavSession(ProjectMode::single));
  // The mode was changed behind the store's back, so its observers hear of it only when the test
  // scheduler advances.
  deliver();
  for (ProjectMode mode : {ProjectMode::grid, ProjectMode::develop, ProjectMode::crop})
    EXPECT_FALSE(modes->button(mode)->isSelected());
}

TEST_F(ToolbarPanelViewTest, APressedModeButtonDims) {
  make(ProjectMode::develop);
  ToolbarModeButton* grid = view->modes()->button(ProjectMode::grid);
  ToolbarModeButton* develop = view->modes()->button(ProjectMode::develop);
  // An unlit button rests at 0.8, and pressing takes it to 0.64, which is 0.8 times 0.8. The lit
  // develop button reads 0.8 when pressed, the same factor applied to 1.
  EXPECT_DOUBLE_EQ(grid->labelOpacity(), 0.8);
  QTest::mousePress(grid, Qt::LeftButton);
  EXPECT_DOUBLE_EQ(grid->labelOpacity(), 0.64);
  // The release completes a click on grid, but the button does not change the mode itself: develop
  // is still the lit one below, or it would read 0.64 when pressed.
  QTest::mouseRelease(grid, Qt::LeftButton);
  QTest::mousePress(develop, Qt::LeftButton);
  EXPECT_DOUBLE_EQ(develop->labelOpacity(), 0.8);
  QTest::mouseRelease(develop, Qt::LeftButton);
}

TEST_F(ToolbarPanelViewTest, TheAuditionPillShowsWhileAnAuditionRunsAndEndsIt) {
  make(ProjectMode::develop);
  AuditioningView* pill = view->auditioning();
  EXPECT_FALSE(pill->isVisible());
  // Set from outside the store, as the feature that runs an audition would do, so deliver() has to
  // follow before the pill can be checked.
  sharedAudition().set(Audition{AuditionTrigger::hold});
  deliver();
  EXPECT_TRUE(pill->isVisible());
  EXPECT_FALSE(pill->showsCloseMark()) << "a held audition shows the text alone";
  sharedAudition().set(Audition{AuditionTrigger::toggle});
  deliver();
  EXPECT_TRUE(pill->showsCloseMark());
  saveGrab("pelora-toolbar-audition.png");
  QTest::mouseClick(pill, Qt::LeftButton);
  // Starting and changing the audition sent nothing; the click on the pill is the sole action
  // logged.
  ASSERT_EQ(sent().size(), 1u);
  EXPECT_EQ(sent()[0], F::Action(F::clearAuditioningButtonTapped{}));
  // The reducer ended the shared audition itself. No deliver() is needed before these checks,
  // because the change came through the store and the pill is hidden by the time the click
  // returns.
  EXPECT_EQ(sharedAudition().get(), std::nullopt);
  EXPECT_FALSE(pill->isVisible());
}

TEST_F(ToolbarPanelViewTest, TheGridPickerOffersTheRangeAndSendsOneClampedChoice) {
  // Set before make() so that the view opens with 4 columns and its check mark needs no delivery.
  gridColumns.set(PhotoGridColumns(4));
  make(ProjectMode::grid);
  ToolbarViewControls* controls = view->controls();
  EXPECT_TRUE(controls->gridPicker()->isVisible());
  EXPECT_FALSE(controls->zoomToggle()->isVisible());
  EXPECT_TRUE(controls->surroundPicker()->isVisible());
  QMenu* menu = controls->gridPicker()->menu();
  QStringList expected;
  // Eleven titles, "2 Across" to "12 Across": both ends of the range are offered.
  for (int n = 2; n <= 12; ++n) expected << QStringLiteral("%1 Across").arg(n);
  EXPECT_EQ(choices(menu), expected);
  EXPECT_EQ(sections(menu), QStringList{"Grid"});
  EXPECT_EQ(checkedItems(menu), QStringList{"4 Across"});
  item(menu, "6 Across")->trigger();
  ASSERT_EQ(sent().size(), 1u);
  EXPECT_EQ(sent()[0], F::Action(F::gridColumnsChanged{6}));
  // The choice went the whole way round: menu item, action, reducer, shared value, and back to the
  // picker's label below.
  EXPECT_EQ(gridColumns.get().count(), 6);
  EXPECT_EQ(controls->gridPicker()->labelText(), "Grid 6");

  // The grid's own bound narrows the offer to what the reducer allows.
  gridColumns.set(PhotoGridColumns(4, 2));
  deliver();
  // The menu is asked for again after the change, so the check holds whether the picker refills
  // its menu or replaces it.
  EXPECT_EQ(choices(controls->gridPicker()->menu()), QStringList{"2 Across"});
}

TEST(GridPicker, ACountOutsideTheRangeChecksNothingButStillShows) {
  testing::application();
  // Nothing is chosen in this test, so the callback can be empty; the picker is driven through
  // setValues alone.
  GridPicker picker([](std::int64_t) {});
  // 14 lies above the range 2 to 12. The picker neither clamps it nor checks the nearest item; the
  // label tells the count as it is.
  picker.setValues(14, PhotoGridColumnRange{2, 12});
  EXPECT_TRUE(checkedItems(picker.menu()).isEmpty());
  EXPECT_EQ(picker.labelText(), "Grid 14");
  // Equal ends are a valid range and give exactly one choice.
  picker.setValues(3, PhotoGridColumnRange{3, 3});
  EXPECT_EQ(choices(picker.menu()), QStringList{"3 Across"});
}

TEST(ZoomControls, TheToggleAndThePickerChangeOnlyWhatTheyName) {
  testing::application();
  ZoomSettings zoom{ZoomSettings::Mode::fill, ZoomSettings::Inset::large, ZoomSettings::Pixels::pct200};
  int writes = 0;
  // The widgets need the callback when they are made, and the callback needs the widgets. These
  // pointers break the circle, and must be filled in before the first click calls through them.
  ZoomToggle* toggle = nullptr;
  ZoomPicker* picker = nullptr;
  // Stands in for the store: it keeps the new settings and shows them in both controls. It
  // captures by reference, so copies held by the two widgets share one zoom and one count.
  auto set = [&](ZoomSettings next) {
    ++writes;
    zoom = next;
    // setZoom must not report back through the callback, or one choice would be counted more than
    // once and the total of 5 below would not hold.
    toggle->setZoom(zoom);
    picker->setZoom(zoom);
  };
  ZoomToggle toggleWidget(set);
  ZoomPicker pickerWidget(set);
  toggle = &toggleWidget;
  picker = &pickerWidget;
  toggle->setZoom(zoom);
  picker->setZoom(zoom);
  // In fill mode the label ignores the large inset and the 200% that the settings carry along.
  EXPECT_EQ(zoomLabel(zoom), "Fill Window");

  // Fill → the inset chosen earlier → the pixel scale chosen earlier.
  QTest::mouseClick(toggle, Qt::LeftButton);
  // Only the mode moved. The inset and the scale are remembered although fill used neither, which
  // is what lets the toggle return to them.
  EXPECT_EQ(zoom, (ZoomSettings{ZoomSettings::Mode::inset, ZoomSettings::Inset::large, ZoomSettings::Pixels::pct200}));
  EXPECT_EQ(zoomLabel(zoom), "Large Inset");
  QTest::mouseClick(toggle, Qt::LeftButton);
  EXPECT_EQ(zoom.mode, ZoomSettings::Mode::pixels);
  EXPECT_EQ(zoomLabel(zoom), "200%");

  // The shown inset chosen again while in pixels switches to the inset.
  QMenu* menu = picker->menu();
  // Each section marks its own remembered choice, so two items are checked at once: the large
  // inset, though not in use, and the 200% that is.
  EXPECT_EQ(checkedItems(menu), (QStringList{"Large Inset", "200%"}));
  // This item is already checked, so a picker that reported only changes of the check mark would
  // miss the choice. It has to be sent because the mode differs.
  item(menu, "Large Inset")->trigger();
  EXPECT_EQ(zoom.mode, ZoomSettings::Mode::inset);
  // Fill keeps the inset and the scale.
  item(picker->menu(), "Fill Window")->trigger();
  EXPECT_EQ(zoom, (ZoomSettings{ZoomSettings::Mode::fill, ZoomSettings::Inset::large, ZoomSettings::Pixels::pct200}));
  // A scale from the menu sets both the mode and the scale, here from fill with 200% to pixels at
  // 1:1, and leaves the inset alone.
  item(picker->menu(), "1:1 Pixels")->trigger();
  EXPECT_EQ(zoom, (ZoomSettings{ZoomSettings::Mode::pixels, ZoomSettings::Inset::large, ZoomSettings::Pixels::actual}));
  // Two clicks on the toggle and three menu choices. The two setZoom calls at the start do not
  // count.
  EXPECT_EQ(writes, 5) << "one write per choice";
  EXPECT_EQ(choices(picker->menu()),
            (QStringList{"Fill Window", "Small Inset", "Medium Inset", "Large Inset", "25%", "50%", "1:1 Pixels", "150%",
                         "200%", "300%", "400%"}));
  EXPECT_EQ(sections(picker->menu()), (QStringList{"Fit to View", "Pixel Accurate"}));
}

TEST_F(ToolbarPanelViewTest, DevelopShowsTheZoomPairAndEachControlSendsOneAction) {
  make(ProjectMode::develop);
  ToolbarViewControls* controls = view->controls();
  EXPECT_FALSE(controls->gridPicker()->isVisible());
  EXPECT_TRUE(controls->zoomToggle()->isVisible());
  EXPECT_TRUE(controls->zoomPicker()->isVisible());
  // The list's type is spelled out because the controls have different classes, from which a
  // braced list could not deduce a common pointer type.
  for (QWidget* control : std::initializer_list<QWidget*>{controls->gridPicker(), controls->zoomToggle(),
                                                          controls->zoomPicker(), controls->surroundPicker()})
    EXPECT_EQ(control->focusPolicy(), Qt::NoFocus);

  QTest::mouseClick(controls->zoomToggle(), Qt::LeftButton);
  ASSERT_EQ(sent().size(), 1u);
  EXPECT_TRUE(std::holds_alternative<F::zoomSettingsChanged>(sent()[0]));
  // One click from the default settings arrives at pixels. A start in fill would have stopped at
  // the inset first, as the toggle goes from fill to inset to pixels.
  EXPECT_EQ(zoomSettings.get().mode, ZoomSettings::Mode::pixels);

  QMenu* surround = controls->surroundPicker()->menu();
  EXPECT_EQ(choices(surround), (QStringList{"Black", "Dark Gray", "Middle Gray", "White"}));
  EXPECT_EQ(sections(surround), QStringList{"Surround Color"});
  // White is the fixture's canvas color, which make() passes into the state.
  EXPECT_EQ(checkedItems(surround), QStringList{"White"});
  item(surround, "Black")->trigger();
  // Counts run on: the zoom click was the first action and this is the second, so a control that
  // sent twice would show up here.
  ASSERT_EQ(sent().size(), 2u);
  EXPECT_EQ(sent()[1], F::Action(F::canvasColorChanged{CanvasColor::black}));
  EXPECT_EQ(canvasColor.get(), CanvasColor::black);

  item(controls->zoomPicker()->menu(), "Fill Window")->trigger();
  ASSERT_EQ(sent().size(), 3u);
  EXPECT_EQ(zoomSettings.get().mode, ZoomSettings::Mode::fill);
}

TEST_F(ToolbarPanelViewTest, CropShowsOnlyTheSurroundPicker) {
  make(ProjectMode::crop);
  // All controls exist in each mode and are merely hidden, so the checks ask for visibility and
  // not for null.
  EXPECT_FALSE(view->controls()->gridPicker()->isVisible());
  EXPECT_FALSE(view->controls()->zoomToggle()->isVisible());
  EXPECT_TRUE(view->controls()->surroundPicker()->isVisible());
}

TEST(SurroundPicker, TheSwatchEdgeDarkensOverWhiteAndLightsWhenHovered) {
  // Red cannot be mistaken for any of the grays, so the last check shows that the hovered edge is
  // the color passed in.
  const QColor primary = Qt::red;
  // At rest the edge is a gray at half opacity chosen by the swatch: a dark 0.4 to stand out from
  // white, a light 0.8 on black and 0.9 on middle gray. Hovering replaces it with the primary
  // color, unfaded.
  EXPECT_EQ(surroundSwatchEdge(CanvasColor::white, false, primary), QColor(Color::white(0.4).withOpacity(0.5)));
  EXPECT_EQ(surroundSwatchEdge(CanvasColor::black, false, primary), QColor(Color::white(0.8).withOpacity(0.5)));
  EXPECT_EQ(surroundSwatchEdge(CanvasColor::middleGray, false, primary), QColor(Color::white(0.9).withOpacity(0.5)));
  EXPECT_EQ(surroundSwatchEdge(CanvasColor::white, true, primary), primary);
}

TEST_F(ToolbarPanelViewTest, ThePanelTakesItsContextFromModeAndFullScreen) {
  make(ProjectMode::grid);
  // Read at the mode buttons, not at the panel, so this also shows that the context reaches the
  // panel's children.
  EXPECT_EQ(styleEnvironment(view->modes()).value<ToolbarPanelContextKey>(), ToolbarPanelContext::toolbar);
  navSession.set(NavSession(ProjectMode::develop));
  deliver();
  EXPECT_EQ(styleEnvironment(view->modes()).value<ToolbarPanelContextKey>(), ToolbarPanelContext::canvas);
  // The fixture's canvas is white. In the canvas context the foreground follows that color, so a
  // dark text is expected here.
  EXPECT_EQ(styleEnvironment(view->modes()).foreground(HierarchicalLevel::primary), QColor(Qt::black))
      << "primary is black over a white canvas";
}

TEST(ToolbarPanelStatusView, TheSummarySwitchesWithSessionsAndStepsOnClicks) {
  testing::application();
  // One counter serves both cancel callbacks, for imports and for exports, since the test expects
  // neither to be called.
  int cancels = 0;
  ToolbarPanelStatusView status([&](UUID) { ++cancels; }, [&](std::int64_t) { ++cancels; });
  ToolbarPanelStatus current;
  // A session is its id, its progress from 0 to 1 and its file count: import 7, half done, 30
  // files.
  current.importing.sessions = {{7, 0.5, 30}};
  status.setStatus(current);
  // The very first status already decides the summary; the import need not be seen to start.
  EXPECT_EQ(status.preference(), ToolbarStatusPanelPreference::importing) << "a window opened during an import";

  QTest::mouseClick(status.summaryView(), Qt::LeftButton);
  EXPECT_EQ(status.preference(), ToolbarStatusPanelPreference::selection);
  // The summaries form a ring of three, so three clicks from the selection end at the selection
  // again.
  for (int i = 0; i < 3; ++i) QTest::mouseClick(status.summaryView(), Qt::LeftButton);
  EXPECT_EQ(status.preference(), ToolbarStatusPanelPreference::selection) << "three clicks come back";

  // An export starting switches to it; the import ending while it runs
  // shows the selection.
  current.exporting.sessions = {{exportId, 0.0, 5}};
  status.setStatus(current);
  EXPECT_EQ(status.preference(), ToolbarStatusPanelPreference::exporting);
  // Only the import's list changes; the export is passed again as it was. An export that goes on
  // is not a new one, so it does not pull the summary back to itself.
  current.importing.sessions.clear();
  status.setStatus(current);
  EXPECT_EQ(status.preference(), ToolbarStatusPanelPreference::selection);
  // Clicks on the summary step through it and must not reach a cancel callback.
  EXPECT_EQ(cancels, 0);
}

TEST(ToolbarPanelStatusView, BadgesShowOnlyWithUnavailableFilesOrMigrations) {
  testing::application();
  ToolbarPanelStatusView status({}, {});
  ToolbarPanelStatus current;
  current.project = ProjectInfo{40, 0, 0, 0};
  status.setStatus(current);
  const int plain = status.menuView()->sizeHint().width();
  // Forty photos, no migrations, two files on disconnected drives and one missing. The counts do
  // not matter to the badges, one for each kind that is not zero.
  current.project = ProjectInfo{40, 0, 2, 1};
  status.setStatus(current);
  // Badges are measured by the width they add, against the same view without them, so the check
  // does not depend on how they are drawn.
  EXPECT_GT(status.menuView()->sizeHint().width(), plain + 20) << "two badges beside the chevron";
  // The view has no parent to lay it out, so it is given its own preferred size before the picture
  // is taken.
  status.resize(status.sizeHint());
  if (auto grabs = testing::testGrabsDirectory())
    status.grab().save(QString::fromStdString((*grabs / "pelora-toolbar-badges.png").string()));
}

TEST_F(ToolbarPanelViewTest, ThePopoverListsImportsBeforeExportsAndCancelsBySession) {
  ToolbarPanelStatus running;
  // The export is filled in first on purpose of contrast with the popover, where imports come
  // first whatever the order here.
  running.exporting.sessions = {{exportId, 0.25, 12000}};
  running.importing.sessions = {{7, 0.0, 3}};
  make(ProjectMode::grid, running);
  ToolbarPanelStatusView* status = view->statusView();
  QTest::mouseClick(status->menuView(), Qt::LeftButton);
  // An assertion that stops the test, since all that follows works on the open popover.
  ASSERT_TRUE(status->isPopupPresented());
  ToolbarPanelPopoverView* popover = status->popover();
  EXPECT_EQ(popover->width(), 200);

  QWidget* imports = popover->findChild<QWidget*>("importsSection");
  QWidget* exports = popover->findChild<QWidget*>("exportsSection");
  ASSERT_TRUE(imports && exports);
  // The order is taken from the layout, so it holds without relying on positions on the screen.
  EXPECT_LT(popover->layout()->indexOf(imports), popover->layout()->indexOf(exports));
  const auto counts = exports->findChildren<QLabel*>("sessionCount");
  ASSERT_EQ(counts.size(), 1);
  EXPECT_EQ(counts[0]->text(), "12,000");
  // The import stands at 0.0, which shows as a spinner; the export at 0.25 has something to
  // measure and shows a bar.
  EXPECT_TRUE(imports->findChild<StatusProgressView*>("sessionProgress")->showsSpinner());
  EXPECT_TRUE(exports->findChild<StatusProgressView*>("sessionProgress")->showsBar());
  if (auto grabs = testing::testGrabsDirectory())
    popover->grab().save(QString::fromStdString((*grabs / "pelora-toolbar-popover.png").string()));

  // Looked up inside the exports section, so that a button of the same name in an import's row
  // cannot be found instead.
  auto* cancel = exports->findChild<QAbstractButton*>("cancelButton");
  QTest::mouseClick(cancel, Qt::LeftButton);
  ASSERT_EQ(sent().size(), 1u);
  // The action carries the session's id, which is how a click in one row cancels that session and
  // no other.
  EXPECT_EQ(sent()[0], F::Action(F::cancelExportButtonTapped{exportId}));
  EXPECT_TRUE(status->isPopupPresented()) << "the row stays until the session leaves the status";

  // Escape closes it, as a click outside does.
  QTest::keyClick(popover, Qt::Key_Escape);
  EXPECT_FALSE(status->isPopupPresented());
}

// Edits that wait to be written after the database refused them: the
// summary says so and why in orange, over any other summary, and the
// popover says it whole, for a full disk as for another program's lock.
TEST_F(ToolbarPanelViewTest, EditsThatWaitToBeWrittenAreSaidWithWhyInTheSummaryAndThePopover) {
  struct Case {
    bool forRoom;
    std::string summary;
  };
  for (const auto& c : {Case{true, "Edits wait: disk full"}, Case{false, "Edits wait: project in use"}}) {
    SCOPED_TRACE(c.summary);
    // The sentence is made up here and passed in ready. The views are expected to show it word for
    // word, while the short summary is chosen by forRoom alone.
    const std::string why = c.forRoom ? "\u201c\u2605\u2605\u2605\u2605\u2605\u201d waits to be saved: the disk holding "
                                        "this project is full. It is saved once there is room on it."
                                      : "2 edits wait to be saved: another program is using this project\u2019s "
                                        "database. They are saved once it lets go of it.";
    ToolbarPanelStatus waiting;
    make(ProjectMode::grid, waiting);
    // Taken before there are any waiting edits, to be compared with the summary once they are
    // written.
    const QString plain = view->statusView()->summaryView()->findChild<QWidget*>("summaryText")->accessibleName();
    waiting.edits = EditsInfo{why, c.forRoom};
    // The status is copied into the state by make(), so a changed status needs a new store and
    // view to be seen.
    make(ProjectMode::grid, waiting);
    ToolbarPanelStatusView* status = view->statusView();
    // The short text is read by its accessible name, which is also what a screen reader gets.
    EXPECT_EQ(status->summaryView()->findChild<QWidget*>("summaryText")->accessibleName().toStdString(), c.summary);
    EXPECT_EQ(status->summaryView()->toolTip().toStdString(), why);
    QTest::mouseClick(status->menuView(), Qt::LeftButton);
    ASSERT_TRUE(status->isPopupPresented());
    QWidget* edits = status->popover()->findChild<QWidget*>("waitingEditsSection");
    ASSERT_TRUE(edits);
    EXPECT_EQ(edits->findChild<QLabel*>("waitingEdits")->text().toStdString(), why);
    QTest::keyClick(status->popover(), Qt::Key_Escape);

    // Written: the summary is the one it was, and the popover has no such section.
    waiting.edits = EditsInfo{};
    make(ProjectMode::grid, waiting);
    // make() replaced the view, so the pointer from before refers to a destroyed widget and has to
    // be fetched again.
    status = view->statusView();
    EXPECT_EQ(status->summaryView()->findChild<QWidget*>("summaryText")->accessibleName(), plain);
    EXPECT_TRUE(status->summaryView()->toolTip().isEmpty());
    QTest::mouseClick(status->menuView(), Qt::LeftButton);
    ASSERT_TRUE(status->isPopupPresented());
    // findChild also finds hidden widgets, so null means that the section is not in the popover at
    // all.
    EXPECT_EQ(status->popover()->findChild<QWidget*>("waitingEditsSection"), nullptr);
    QTest::keyClick(status->popover(), Qt::Key_Escape);
  }
}

// An import that waits after the system refused what adding it needs: the
// summary says so without a spinner, and its row gives the reason in words,
// that it goes on by itself, and "Try Again" beside its cancel button.
TEST_F(ToolbarPanelViewTest, AWaitingImportShowsItsReasonAndIsTriedAgainOrCancelledFromItsRow) {
  const std::string reason = "The system refused to start a helper program.";
  ToolbarPanelStatus waiting;
  // The fourth value is the reason. A session that has one counts as waiting, even though its
  // progress of 0.0 would otherwise show a spinner.
  waiting.importing.sessions = {{7, 0.0, 300, reason}};
  make(ProjectMode::grid, waiting);
  ToolbarPanelStatusView* status = view->statusView();
  EXPECT_EQ(status->summaryView()->findChild<QWidget*>("summaryText")->accessibleName(), "Waiting to add 300");
  const auto progressViews = status->summaryView()->findChildren<QWidget*>("StatusProgressView");
  // The number is checked first: with an empty list the loop below would pass without looking at
  // anything.
  ASSERT_EQ(progressViews.size(), 2);
  for (auto* progress : progressViews) EXPECT_FALSE(progress->isVisible()) << "nothing moves";

  QTest::mouseClick(status->menuView(), Qt::LeftButton);
  ASSERT_TRUE(status->isPopupPresented());
  QWidget* imports = status->popover()->findChild<QWidget*>("importsSection");
  ASSERT_TRUE(imports);
  QWidget* row = imports->findChild<QWidget*>("waitingSessionRow");
  ASSERT_TRUE(row);
  EXPECT_EQ(row->findChild<QLabel*>("waitingReason")->text().toStdString(), reason);
  EXPECT_EQ(row->findChild<QLabel*>("advice")->text(), "Adding goes on by itself once the system allows it.");
  EXPECT_EQ(row->findChild<QLabel*>("sessionCount")->text(), "300");
  // A waiting row has no progress view at all, in contrast to the summary, which keeps its two and
  // hides them.
  EXPECT_EQ(imports->findChild<QWidget*>("sessionProgress"), nullptr);
  if (auto grabs = testing::testGrabsDirectory())
    status->popover()->grab().save(QString::fromStdString((*grabs / "pelora-toolbar-popover-waiting.png").string()));

  // Trying again does not change the status by itself, so the row is still there for the cancel
  // button to be clicked next.
  QTest::mouseClick(row->findChild<QAbstractButton*>("retryButton"), Qt::LeftButton);
  QTest::mouseClick(row->findChild<QAbstractButton*>("cancelButton"), Qt::LeftButton);
  // Compares the whole list, so order and number count as well: one retry, then one cancel, both
  // for session 7.
  EXPECT_EQ(sent(), (std::vector<F::Action>{F::retryImportButtonTapped{7}, F::cancelImportButtonTapped{7}}));

  // Beside an import that goes on, the summary counts both as being added.
  QTest::keyClick(status->popover(), Qt::Key_Escape);
  // This session has no reason and is half done, so it is one that goes on.
  waiting.importing.sessions.push_back({8, 0.5, 20});
  // Given straight to the status view, past the store; the view shows whatever status it was last
  // handed.
  status->setStatus(waiting);
  // 300 waiting and 20 under way make 320. One moving import is enough for the summary to say
  // "Adding" in place of "Waiting to add".
  EXPECT_EQ(status->summaryView()->findChild<QWidget*>("summaryText")->accessibleName(), "Adding 320");
}

// Under its reason, a waiting import says what ends the wait: the system,
// by itself, or room the photographer makes on a full disk.
TEST(ToolbarPanelPopover, AWaitingImportSaysWhatEndsItsWait) {
  testing::application();
  struct Case {
    std::string reason;
    bool forRoom;
    QString advice;
  };
  const Case cases[] = {
      {"The system refused to start a helper program.", false, "Adding goes on by itself once the system allows it."},
      {"The disk holding “Trip” is full.", true,
       "Free up space on the disk; adding goes on by itself once there is room."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    // A popover by itself, with empty callbacks and not shown: its rows are built by setStatus and
    // can be found without a window.
    ToolbarPanelPopoverView popover({}, {});
    ToolbarPanelStatus status;
    // The fifth value tells whether room on the disk ends the wait. The advice follows it and not
    // the wording of the reason; left out, as in the test above, it gives the system's advice.
    status.importing.sessions = {{7, 0.0, 300, c.reason, c.forRoom}};
    popover.setStatus(status);
    QWidget* row = popover.findChild<QWidget*>("waitingSessionRow");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->findChild<QLabel*>("waitingReason")->text().toStdString(), c.reason);
    EXPECT_EQ(row->findChild<QLabel*>("advice")->text(), c.advice);
    if (auto grabs = testing::testGrabsDirectory(); grabs && c.forRoom)
      popover.grab().save(QString::fromStdString((*grabs / "pelora-toolbar-popover-waiting-for-room.png").string()));
  }
}

TEST(ToolbarPanelPopover, TheProjectSummaryExplainsUnavailableFiles) {
  testing::application();
  struct Case {
    ProjectInfo info;
    QString count;
    QStringList rows, advice;
  };
  const QString reconnect = "Reconnect the drive to make these files available again.";
  // The four numbers are photos, data migrations, files on disconnected drives and missing files.
  // So {5, 2, 0, 1} gives "1 file missing" before "2 data migrations", the reverse of the order in
  // the struct.
  const Case cases[] = {
      {{0, 0, 0, 0}, "No Photos", {}, {}},
      {{1, 0, 0, 0}, "1 photo", {}, {}},
      {{5, 0, 3, 0}, "5 photos", {"3 files on disconnected drives"}, {reconnect}},
      {{5, 2, 0, 1},
       "5 photos",
       {"1 file missing", "2 data migrations"},
       {QString::fromUtf8("Files have moved or been deleted. Update the folder\u2019s location in the sidebar."),
        "Project data is being updated to the latest formats. Missing files may delay completion."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count.toStdString());
    ToolbarPanelPopoverView popover({}, {});
    ToolbarPanelStatus status;
    status.project = c.info;
    popover.setStatus(status);
    EXPECT_EQ(popover.findChild<QLabel*>("photoCount")->text(), c.count);
    QStringList advice;
    // Gathered in the order the labels were added to the popover, so the advice must also come in
    // the order of the rows.
    for (QLabel* label : popover.findChildren<QLabel*>("advice")) advice << label->text();
    EXPECT_EQ(advice, c.advice);
    // Here the rows are compared by number; a kind whose count is zero gets no row.
    EXPECT_EQ(popover.findChildren<QWidget*>("warningRow").size(), c.rows.size());
    EXPECT_EQ(popover.findChild<QWidget*>("importsSection"), nullptr) << "no sessions, only the project";
  }
}

TEST(StatusProgressView, ProgressShowsASpinnerAPartialBarOrNothing) {
  testing::application();
  StatusProgressView progress(Qt::AlignLeft | Qt::AlignVCenter);
  // No layout sizes this widget, and the bar's length is measured against its width.
  progress.resize(80, 10);
  progress.setProgress(0);
  EXPECT_TRUE(progress.showsSpinner());
  // At 1 the work is done, so both spinner and bar go away. A NaN, which compares false with
  // everything, must not end up as a bar either.
  progress.setProgress(1);
  EXPECT_FALSE(progress.showsSpinner());
  EXPECT_FALSE(progress.showsBar());
  progress.setProgress(std::nan(""));
  EXPECT_FALSE(progress.showsBar());

  StatusProgressView quarter(Qt::AlignLeft | Qt::AlignVCenter);
  quarter.resize(80, 10);
  quarter.setProgress(0.25);
  ASSERT_TRUE(quarter.showsBar());
  const QImage image = quarter.grab().toImage();
  // The tint comes from the widget's own style environment, so the count does not depend on a
  // particular color.
  const QColor tint = styleEnvironment(&quarter).tint();
  int filled = 0;
  // Walks the columns and looks at the two middle rows of a view 10 high. A column counts once if
  // either row has the exact tint; pixels blended at the ends do not match.
  for (int x = 0; x < image.width(); ++x)
    if (image.pixelColor(x, 4) == tint || image.pixelColor(x, 5) == tint) ++filled;
  EXPECT_EQ(filled, 20) << "a quarter of 80";
}

TEST_F(ToolbarPanelViewTest, GrabsInGridAndDevelop) {
  make(ProjectMode::grid);
  saveGrab("pelora-toolbar-grid.png");
  // The view is taken down before its store, and both before the canvas color changes, so the
  // second grab starts afresh.
  view.reset();
  store.reset();
  canvasColor.set(CanvasColor::darkGray);
  ToolbarPanelStatus exporting;
  exporting.exporting.sessions = {{exportId, 0.4, 12}};
  make(ProjectMode::develop, exporting);
  sharedAudition().set(Audition{AuditionTrigger::toggle});
  // The audition was set after the view was made, so it must be delivered before the grab or the
  // pill would be absent from it.
  deliver();
  saveGrab("pelora-toolbar-develop.png");
  // The height is the panel's own, unchanged by the mode, the export or the pill.
  EXPECT_EQ(view->height(), 52);
  EXPECT_GE(view->container()->width(), 300);
}

}  // namespace
}  // namespace pelora
