// The filter bar offscreen over a project database: when it shows, its
// rating buttons, chips, menus and sort control, and the menu commands.
// The project fixture reaches the undo stack, whose `emit` member Qt's macro
// would rename: it comes before every Qt header.
#include "ProjectFixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>

#include <QActionGroup>
#include <QDir>
#include <QListWidget>
#include <QMenu>
#include <QLayout>
#include <QScrollArea>
#include <QTest>

#include <memory>

#include "FiltersFeatureViews/FilterChipView.h"
#include "FiltersFeatureViews/FilterCommands.h"
#include "FiltersFeatureViews/FilterSymbols.h"
#include "FiltersFeatureViews/FiltersStyles.h"
#include "FiltersFeatureViews/FiltersView.h"
#include "FiltersFeatureViews/MenuButton.h"
#include "FiltersFeatureViews/MetadataFilterView.h"
#include "FiltersFeatureViews/RatingsView.h"
#include "FiltersFeatureViews/SortView.h"
#include "IssueReporting/IssueReporting.h"
#include "PeloraStyles/ColorSchemes.h"
#include "TestSupport/ManualQueue.h"
#include "TestSupport/TestSupport.h"
#include "ViewTesting.h"

namespace pelora {
namespace {

// Holds a project database, a store over it and the bar showing that store. Members are destroyed
// in reverse order, so the declaration order matters: the background queue comes first because the
// project is built with its poster, and the store and view come last because they work on the
// project.
class FiltersViewTest : public ::testing::Test {
 protected:
  FiltersViewTest() : project(background.poster()) { testing::application(); }
  // The view goes before the store it was made from, and both go while the project and its queue
  // still exist.
  ~FiltersViewTest() override {
    view.reset();
    store.reset();
  }

  // Builds the store and the shown bar for project 1. The photo count is passed as a constant for
  // all three readers, so it does not follow the rows in the database. The state is built inside
  // project.run, where the project's dependencies apply, and the closing settle lets the first
  // stored values reach the widgets.
  void make(std::int64_t photos) {
    store = project.run([&] {
      FiltersFeature::State state(1, Shared<NavSession>(NavSession()), SharedReader<std::int64_t>::constant(photos),
                                  SharedReader<std::int64_t>::constant(photos),
                                  SharedReader<std::int64_t>::constant(photos));
      return std::make_unique<Store<FiltersFeature>>(std::move(state));
    });
    view = std::make_unique<FiltersView>(store->view());
    applyCanvasColor(view.get(), CanvasColor::darkGray);
    view->resize(700, 60);
    view->show();
    settle();
  }

  // Runs the database's observations and the main queue until `done` holds.
  // Work of effects on other threads is waited for between rounds.
  template <class F>
  bool pump(F done, int rounds = 300, bool wait = true) {
    // The cast gives null when the main queue in use is not a TestScheduler; the rounds then run
    // without advancing it.
    auto queue = project.run([] { return std::dynamic_pointer_cast<TestScheduler>(dependency<MainQueueKey>()); });
    for (int round = 0; round < rounds; ++round) {
      // Each step can create work for the next: a database result lands on the main queue, and
      // that changes widgets, which post Qt events. Events can in turn start new database work, so
      // one round may not be enough.
      background.runAll();
      if (queue) queue->advance();
      QCoreApplication::processEvents();
      if (done()) return true;
      // With the default arguments a condition that stays false costs up to 300 waits of 20 ms,
      // about six seconds, before pump returns false.
      if (queue && wait) queue->waitForPending(std::chrono::milliseconds(20));
    }
    return false;
  }
  // Runs what the database and the main queue have to do now: the writes
  // queued so far first.
  void settle() {
    project.waitForWrites();
    // The condition is never true, so all 30 rounds run, and without waiting for other threads. A
    // test that depends on such work should call pump with a real condition instead.
    pump([] { return false; }, 30, false);
  }
  // Changes the row by plain SQL, past the store, so the widgets can only learn of it through
  // their observation of the database. The text goes into the statement as it is, so the caller
  // must quote values.
  void stored(const std::string& assignments) {
    project.sql("UPDATE projects SET " + assignments + " WHERE id = 1");
    settle();
  }
  // The outer optional is empty when there is no row, the inner one when the column is null. Both
  // end up as "NULL", so a test cannot tell the two apart here.
  std::string column(const std::string& name) {
    return project.database.read([&](Connection& c) {
      return c.fetchOne<std::optional<std::string>>("SELECT " + name + " FROM projects WHERE id = 1")
          .value_or(std::nullopt)
          .value_or("NULL");
    });
  }
  std::string undoName() { return project.manager->undoActionName(); }

  FiltersViewTest(const FiltersViewTest&) = delete;
  testing::ManualQueue background;
  testing::ProjectFixture project;
  std::unique_ptr<Store<FiltersFeature>> store;
  std::unique_ptr<FiltersView> view;
};

TEST_F(FiltersViewTest, WithoutPhotosThereIsNoBarAndEveryCommandIsOff) {
  make(0);
  EXPECT_FALSE(view->isBarShown());
  EXPECT_EQ(view->sizeHint().height(), 0);
  // The commands take an optional store view. Below, std::nullopt stands for having no store at
  // all, which must give the same title and the same disabled state as a project without photos.
  const auto filters = std::optional(store->view());
  EXPECT_EQ(ToggleFiltersVisibleCommand(filters).title(), "Show Filters");
  EXPECT_FALSE(ToggleFiltersVisibleCommand(filters).isEnabled());
  EXPECT_FALSE(ResetFiltersCommand(filters).isEnabled());
  for (auto rating : {std::optional<Rating>(), std::optional(Rating::three)})
    EXPECT_FALSE(FilterByRatingCommand(filters, rating).isEnabled());
  EXPECT_EQ(ToggleFiltersVisibleCommand(std::nullopt).title(), "Show Filters");
  EXPECT_FALSE(FilterByRatingCommand(std::nullopt, Rating::one).isEnabled());
}

TEST_F(FiltersViewTest, TheBarFollowsTheStoredSwitch) {
  make(3);
  EXPECT_TRUE(view->isBarShown());
  EXPECT_GE(view->sizeHint().height(), 50);  // 40 of container and 10 below
  EXPECT_EQ(ToggleFiltersVisibleCommand(store->view()).title(), "Hide Filters");
  // The grid under the bar is asked to lay out again when the bar comes
  // and goes.
  struct Parent : QWidget {
    int layouts = 0;
    bool event(QEvent* event) override {
      if (event->type() == QEvent::LayoutRequest) ++layouts;
      return QWidget::event(event);
    }
  } parent;
  view->setParent(&parent);
  parent.show();
  QCoreApplication::processEvents();
  // Reparenting and showing may already have asked for a layout, so the count starts again from
  // zero. From here one request is expected when the bar goes and one more when it returns.
  parent.layouts = 0;
  stored("isFilteringDisabled = 1");
  QCoreApplication::processEvents();
  EXPECT_FALSE(view->isBarShown());
  EXPECT_EQ(view->sizeHint().height(), 0);
  EXPECT_EQ(parent.layouts, 1);
  EXPECT_EQ(ToggleFiltersVisibleCommand(store->view()).title(), "Show Filters");
  stored("isFilteringDisabled = 0");
  QCoreApplication::processEvents();
  EXPECT_EQ(parent.layouts, 2);
  // The parent is a local object and would delete its children when it goes out of scope. The
  // fixture's unique_ptr owns the view, so it has to be detached first or it would be deleted
  // twice.
  view->setParent(nullptr);
}

TEST_F(FiltersViewTest, CommandShortcutsAndTitles) {
  make(3);
  const auto filters = std::optional(store->view());
  // A key sequence is worked out for a given keyboard layout, so the test fixes one instead of
  // depending on the machine's.
  const KeyboardLayout us = KeyboardLayout::us();
  // One expected command. The command modifier becomes Ctrl and option becomes Alt in the Qt
  // sequence; rating three, for example, has a title of three stars, the key '3' and Ctrl+Alt+3.
  struct Case {
    std::unique_ptr<AppCommand> command;
    QString title;
    EventModifiers modifiers;
    char32_t key;
    QKeySequence sequence;
  };
  using M = EventModifiers;
  // Filled with push_back because a Case owns its command through a unique_ptr and cannot be
  // copied out of an initializer list.
  std::vector<Case> cases;
  cases.push_back({std::make_unique<ToggleFiltersVisibleCommand>(filters), "Hide Filters", M(M::command | M::shift), U'f',
                   QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F)});
  cases.push_back({std::make_unique<ResetFiltersCommand>(filters), "Reset Filters", M(M::command | M::shift | M::option),
                   U'f', QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_F)});
  cases.push_back({std::make_unique<FilterByRatingCommand>(filters, std::nullopt), "No Stars", M(M::command | M::option),
                   U'0', QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_0)});
  for (Rating r : kAllRatings)
    cases.push_back({std::make_unique<FilterByRatingCommand>(filters, r), QString(int(rawValue(r)), QChar(0x2605)),
                     M(M::command | M::option), char32_t(U'0' + rawValue(r)),
                     QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key(Qt::Key_0 + rawValue(r)))});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title.toStdString());
    EXPECT_EQ(c.command->title(), c.title);
    // An assertion that stops the test, since the next lines dereference the optional.
    ASSERT_TRUE(c.command->shortcut().asCharacter());
    EXPECT_EQ(c.command->shortcut().asCharacter()->key.character, c.key);
    EXPECT_EQ(c.command->shortcut().modifiers(), c.modifiers);
    EXPECT_EQ(c.command->shortcut().keySequence(us), c.sequence);
    EXPECT_TRUE(c.command->isEnabled());
  }
}

TEST_F(FiltersViewTest, TheSidebarItemDecidesWhichRatingsCanBeChosen) {
  make(3);
  const auto filters = std::optional(store->view());
  RatingsView* ratings = view->bar()->ratingsView();
  // The stars and noStars flags are for the menu commands, control for the rating buttons as a
  // whole. The control stays enabled as long as some rating can be chosen: for starred photos the
  // stars work though "No Stars" does not.
  struct Case {
    const char* item;
    bool stars, noStars, control;
  };
  const Case cases[] = {
      {R"({"starred":{}})", true, false, true},
      {R"({"rating":{"_0":3}})", false, false, false},
      {R"({"rejected":{}})", false, false, false},
      {R"({"lastImport":{}})", true, true, true},
      {"NULL", true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    // NULL must reach SQL bare to clear the column; the other items are JSON text and need quotes.
    // The comparison goes through std::string to compare characters and not pointers.
    stored(std::string("sidebarItemId = ") + (c.item == std::string("NULL") ? "NULL" : "'" + std::string(c.item) + "'"));
    // The filters view was taken once before the loop, so these commands must read the store's
    // present state and not a copy from that moment.
    for (Rating r : kAllRatings) EXPECT_EQ(FilterByRatingCommand(filters, r).isEnabled(), c.stars);
    EXPECT_EQ(FilterByRatingCommand(filters, std::nullopt).isEnabled(), c.noStars);
    EXPECT_EQ(ratings->isEnabled(), c.control);
  }
}

TEST_F(FiltersViewTest, RatingButtonsShowTheFilterInEffect) {
  make(3);
  RatingsView* ratings = view->bar()->ratingsView();
  const auto filled = [&] {
    int n = 0;
    for (Rating r : kAllRatings) n += ratings->isStarFilled(r);
    return n;
  };
  // The stored filter asks for two stars or more, but the rejected item overrides it: no star is
  // filled and the operator shows as exactly. The stored filter itself stays and comes back into
  // effect further down.
  stored(R"(sidebarItemId = '{"rejected":{}}', ratingFilter = '{"atLeast":{"_0":2}}')");
  EXPECT_EQ(filled(), 0);
  EXPECT_FALSE(ratings->isNoStarFilled());
  EXPECT_EQ(ratings->shown().ratingOperator, RatingOperator::exactly);
  for (FilterButton* b : {ratings->noStarButton(), ratings->operatorButton(), ratings->starButton(Rating::five)}) {
    EXPECT_FALSE(b->isEnabled());
    EXPECT_DOUBLE_EQ(b->drawnOpacity(), 0.5);
  }
  // The item fixes the rating at three, so three stars are filled, not the two of the stored
  // filter.
  stored(R"(sidebarItemId = '{"rating":{"_0":3}}')");
  EXPECT_EQ(filled(), 3);
  EXPECT_FALSE(ratings->starButton(Rating::one)->isEnabled());
  // Starred leaves the choice of stars open, so the stored filter shows again with two stars
  // filled. Only the no-star button stays disabled, as it would contradict the item.
  stored(R"(sidebarItemId = '{"starred":{}}')");
  EXPECT_EQ(filled(), 2);
  EXPECT_FALSE(ratings->noStarButton()->isEnabled());
  EXPECT_TRUE(ratings->starButton(Rating::one)->isEnabled());
  EXPECT_TRUE(ratings->operatorButton()->isEnabled());
  EXPECT_EQ(ratings->starButton(Rating::two)->toolTip(), QString("Show photos with 2\u2605 and higher \u2013 Ctrl+Alt+2"));
  EXPECT_EQ(ratings->operatorButton()->toolTip(), "Show photos with the selected star and higher");
}

TEST_F(FiltersViewTest, ClickingAStarStoresTheFilter) {
  make(3);
  RatingsView* ratings = view->bar()->ratingsView();
  // The test starts without a stored filter, so this shows that the operator for a first click is
  // "at least", not "exactly".
  QTest::mouseClick(ratings->starButton(Rating::two), Qt::LeftButton);
  settle();
  EXPECT_EQ(column("ratingFilter"), R"({"atLeast":{"_0":2}})");
  EXPECT_EQ(undoName(), "Filter to \u2605\u2605");
  EXPECT_EQ(ratings->shown().filter, RatingFilter::atLeast(Rating::two));
  // Choosing no stars replaces the filter with one for unstarred photos; it does not set the
  // column back to null.
  QTest::mouseClick(ratings->noStarButton(), Qt::LeftButton);
  settle();
  EXPECT_EQ(column("ratingFilter"), R"({"unstarred":{}})");
  EXPECT_TRUE(ratings->isNoStarFilled());
}

TEST_F(FiltersViewTest, SortControl) {
  make(3);
  SortView* sort = view->bar()->sortView();
  // Gives the title of the first checked order, or an empty string when none is checked.
  const auto checkedTitle = [&] {
    for (QAction* a : sort->orderActions())
      if (a->isChecked()) return a->text();
    return QString();
  };
  EXPECT_EQ(checkedTitle(), "Capture Time");
  EXPECT_FALSE(sort->reverseAction()->isChecked());
  EXPECT_EQ(sort->button()->toolTip(), "Sort by: Capture Time");
  EXPECT_TRUE(sort->orderActions()[0]->actionGroup()->isExclusive());

  stored("sortOrder = 'rating', sortInvert = 1");
  EXPECT_EQ(checkedTitle(), "Rating");
  EXPECT_TRUE(sort->reverseAction()->isChecked());
  EXPECT_EQ(sort->button()->toolTip(), "Sort by: Rating (Reversed)");

  // The last import item fixes the order. The control shows "Date Added", unreversed and disabled,
  // while the column keeps "rating" for when another item is chosen.
  stored(R"(sidebarItemId = '{"lastImport":{}}')");
  EXPECT_FALSE(sort->button()->isEnabled());
  EXPECT_DOUBLE_EQ(sort->button()->labelOpacity(), 0.7);
  EXPECT_EQ(sort->button()->toolTip(), "Sort by is fixed on this view");
  EXPECT_EQ(checkedTitle(), "Date Added");
  EXPECT_FALSE(sort->reverseAction()->isChecked());
  EXPECT_EQ(column("sortOrder"), "rating");

  // Back to nothing stored, so that the undo below has null to return to.
  stored("sidebarItemId = NULL, sortOrder = NULL, sortInvert = 0");
  sort->orderActions()[2]->trigger();  // "File Name"
  settle();
  EXPECT_EQ(column("sortOrder"), "originalFileName");
  EXPECT_EQ(undoName(), "Sort Photos");
  project.run([&] { project.manager->undo(); });
  settle();
  EXPECT_EQ(column("sortOrder"), "NULL");
}

TEST_F(FiltersViewTest, ChipsAndMenuToggles) {
  make(3);
  MetadataFilterView* metadata = view->bar()->metadataView();
  QStringList toggles;
  // Entries that cannot be checked are skipped, which leaves just the facet toggles.
  for (QAction* a : metadata->menu()->actions())
    if (a->isCheckable()) toggles << a->text();
  EXPECT_EQ(toggles, QStringList({"Date", "File Type", "Camera", "Lens", "Group"}));
  // A null column means the facet is switched off and its chip hidden. An empty list, "[]", means
  // switched on with nothing picked, and then the chip shows.
  for (FilterChipViewBase* chip : metadata->chips()) EXPECT_FALSE(chip->isVisible());

  // Switching a facet on from the menu stores an empty selection.
  for (QAction* a : metadata->menu()->actions())
    if (a->text() == "Lens") a->trigger();
  settle();
  EXPECT_EQ(column("lensFilter"), "[]");
  EXPECT_EQ(undoName(), "Add Lens Filter");

  // The lens filter is already "[]" from the menu click, so with these four every facet is on.
  stored("captureDateFilter = '[]', cameraFilter = '[]', fileTypeFilter = '[]', groupFilter = '[]'");
  QStringList labels;
  for (FilterChipViewBase* chip : metadata->chips()) {
    EXPECT_TRUE(chip->isVisible());
    labels << chip->chip()->labelText();
  }
  // The chips' order differs from the menu's, where File Type comes second. Among the chips,
  // position 1 is the camera, which the next line and a later test rely on.
  EXPECT_EQ(labels, QStringList({"Date", "Camera", "Lens", "File Type", "Group"}));
  FilterChip* camera = metadata->chips()[1]->chip();
  EXPECT_EQ(camera->toolTip(), "No camera filters are enabled");
  // The project has no photos with these cameras, so the chip has no options for them. The label
  // still says 2, because it counts the stored selection and not the matching options.
  stored(R"(cameraFilter = '[{"make":"Acme","model":"A"},{"make":"Acme","model":"B"}]')");
  EXPECT_EQ(camera->labelText(), "2 Cameras");
  EXPECT_FALSE(camera->clearButton()->isHidden());
  QTest::mouseClick(camera->clearButton(), Qt::LeftButton);
  settle();
  // Clearing stores an empty list and not null, so the chip stays in the bar with its plain name.
  EXPECT_EQ(column("cameraFilter"), "[]");
  EXPECT_EQ(undoName(), "Filter Cameras");
  EXPECT_EQ(camera->labelText(), "Camera");

  // A camera sidebar item fixes the camera chip: dashed, without clear button.
  stored(R"(cameraFilter = '[{"make":"Acme","model":"A"}]', sidebarItemId = '{"camera":{"make":"Acme","model":"A"}}')");
  EXPECT_EQ(camera->look(), (ChipLook{true, true, false}));
  EXPECT_TRUE(camera->clearButton()->isHidden());
  EXPECT_EQ(camera->toolTip(), "Camera is set by the sidebar selection");
}

// A menu mark shows what is stored: a refused write leaves every mark as it
// was, instead of the one Qt flipped on choosing it.
TEST_F(FiltersViewTest, MenuMarksStayWithTheStoredValuesWhenAWriteFails) {
  make(3);
  MetadataFilterView* metadata = view->bar()->metadataView();
  SortView* sort = view->bar()->sortView();
  QAction* lens = nullptr;
  for (QAction* a : metadata->menu()->actions())
    if (a->text() == "Lens") lens = a;
  ASSERT_TRUE(lens);
  // Refuses any UPDATE of the projects table, including those made through stored(), so it has to
  // be dropped before anything can be written again.
  project.sql("CREATE TRIGGER refuse BEFORE UPDATE ON projects BEGIN SELECT RAISE(ABORT, 'refused'); END");
  {
    // settle is called inside this block because the failures are reported only when the queued
    // writes run. Each of the three clicks fails by itself, hence three issues.
    ExpectedIssues issues("refused");
    lens->trigger();
    sort->reverseAction()->trigger();
    sort->orderActions()[3]->trigger();  // "Rating"
    settle();
    EXPECT_EQ(issues.matched(), 3);
  }
  EXPECT_EQ(column("lensFilter"), "NULL");
  EXPECT_FALSE(lens->isChecked());
  EXPECT_FALSE(sort->reverseAction()->isChecked());
  // The orders form an exclusive group, so choosing "Rating" makes Qt move the mark from the first
  // action to the fourth. It has to be put back explicitly, as no stored value changes after a
  // refused write.
  EXPECT_TRUE(sort->orderActions()[0]->isChecked());
  EXPECT_FALSE(sort->orderActions()[3]->isChecked());

  // A stored change still moves the marks.
  project.sql("DROP TRIGGER refuse");
  // The same clicks again, now with writes allowed: the failures must not have left the actions
  // out of step with the store.
  lens->trigger();
  sort->orderActions()[3]->trigger();
  settle();
  EXPECT_EQ(column("lensFilter"), "[]");
  EXPECT_TRUE(lens->isChecked());
  EXPECT_TRUE(sort->orderActions()[3]->isChecked());
  EXPECT_FALSE(sort->orderActions()[0]->isChecked());
}

TEST_F(FiltersViewTest, OnAWhiteCanvasTheBarIsLightGreyWithBlackText) {
  make(3);
  stored("cameraFilter = '[]', lensFilter = '[]'");
  // Replaces the dark grey that make() applied to the same view, so the bar has to restyle itself
  // while it is in use.
  applyCanvasColor(view.get(), CanvasColor::white);
  QCoreApplication::processEvents();
  FiltersContainer* container = view->container();
  const StyleEnvironment env = styleEnvironment(view->bar());
  EXPECT_EQ(FiltersBackground(env), QColor(Color::gray90()));
  EXPECT_EQ(env.foreground(HierarchicalLevel::primary), QColor(Qt::black));
  const QImage image = container->grab().toImage();
  // Takes a pixel just inside the top edge, halfway across. An 8-bit channel cannot hold 0.90
  // exactly (230 / 255 is about 0.902), so the check allows a small difference.
  const QColor inside = image.pixelColor(image.width() / 2, 3);
  EXPECT_NEAR(inside.redF(), 0.90, 0.02);
  if (auto grabs = testing::testGrabsDirectory())
    view->grab().save(QString::fromStdString((*grabs / "pelora-filter-bar-white.png").string()));
  applyCanvasColor(view.get(), CanvasColor::darkGray);
  if (auto grabs = testing::testGrabsDirectory())
    view->grab().save(QString::fromStdString((*grabs / "pelora-filter-bar-dark.png").string()));
}

}  // namespace
}  // namespace pelora

namespace pelora {
namespace {

TEST_F(FiltersViewTest, OpeningAChipLoadsItsCountsAndPickingStoresTheSelection) {
  // Adds three photos, two from camera A and one from B. The order of the inserts matters: the
  // image row links the newest import item and project item by max(id), and last_insert_rowid()
  // then refers to that image row, which becomes the project item's primary image.
  for (const char* model : {"A", "A", "B"}) {
    project.sql(std::string("INSERT INTO importItems (importBatchId, contentType, extractedMetadata) VALUES (1, "
                            "'public.jpeg', '{\"imageMetadata\":{\"cameraMake\":\"Acme\",\"cameraModel\":\"") +
                model + "\"}}');"
                        "INSERT INTO projectItems (projectId, rating) VALUES (1, 0);"
                        "INSERT INTO projectImages (importItemId, projectItemId) "
                        "VALUES ((SELECT max(id) FROM importItems), (SELECT max(id) FROM projectItems));"
                        "UPDATE projectItems SET primaryImageId = last_insert_rowid() "
                        "WHERE id = (SELECT max(id) FROM projectItems);");
  }
  make(3);
  stored("cameraFilter = '[]'");
  FilterChip* camera = view->bar()->metadataView()->chips()[1]->chip();
  // Three photos give two options, one for each distinct camera. The test pumps until they arrive,
  // because settle does not wait for work on other threads.
  ASSERT_TRUE(pump([&] { return camera->content().options.size() == 2; }))
      << camera->content().options.size() << " photos " << project.count("SELECT count(*) FROM projectImages")
      << " values " << store->state().metadata.camera.projectValues.get().cameras.size();
  EXPECT_EQ(camera->content().options[0].count, 0);  // no counts before the popover opens

  camera->openPopover();
  // Opening the popover starts the counting, whose result arrives later. Camera A must reach 2,
  // and B has 1.
  ASSERT_TRUE(pump([&] { return camera->content().options[0].count == 2; }))
      << camera->popover()->isVisible() << " counts " << store->state().metadata.camera.filterCounts.cameras.size();
  EXPECT_EQ(camera->content().options[0].title, "Acme A");
  EXPECT_EQ(camera->content().options[1].count, 1);

  QListWidget* list = camera->popover()->list();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                    list->visualItemRect(camera->popover()->optionItem(1)).center());
  settle();
  // The pick has gone the whole way: click, stored selection, observation, and back to the chip's
  // label and help text.
  EXPECT_EQ(undoName(), "Filter Cameras");
  EXPECT_EQ(camera->labelText(), "1 Camera");
  EXPECT_EQ(camera->toolTip(), "Filtering to: Acme B");
  camera->popover()->hide();
}

}  // namespace
}  // namespace pelora

namespace pelora {
namespace {

TEST_F(FiltersViewTest, ChipsThatDoNotFitScrollWhileTheMenuStaysOutside) {
  make(3);
  stored("captureDateFilter = '[]', cameraFilter = '[]', lensFilter = '[]', fileTypeFilter = '[]', groupFilter = '[]'");
  MetadataFilterView* metadata = view->bar()->metadataView();
  QScrollArea* area = metadata->scrollArea();
  // make() gave the view a width of 700; at 380 the five chips no longer fit beside the menu and
  // the other controls.
  view->resize(380, 60);
  QCoreApplication::processEvents();
  // Applies any pending layout at once, so that the sizes read below belong to the new width.
  view->layout()->activate();
  if (auto grabs = testing::testGrabsDirectory())
    view->grab().save(QString::fromStdString((*grabs / "pelora-filter-bar-narrow.png").string()));
  // Content wider than its viewport is what makes the area scroll, even though its scroll bar is
  // switched off.
  EXPECT_LT(area->viewport()->width(), area->widget()->width());
  EXPECT_EQ(area->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  // The menu button must not be inside the scroll area, or it could be scrolled out of reach
  // together with the chips.
  EXPECT_FALSE(area->isAncestorOf(metadata->menuButton()));
  EXPECT_TRUE(metadata->menuButton()->isVisible());
  // At a width of 380 the container's last pixel column may be at most 370, which keeps it clear
  // of the view's right edge.
  EXPECT_LE(view->container()->geometry().right(), view->width() - 10);
}

}  // namespace
}  // namespace pelora
