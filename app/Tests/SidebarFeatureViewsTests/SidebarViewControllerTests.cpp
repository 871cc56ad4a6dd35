// The sidebar between its store and its outline: the list and selection
// the outline is handed, the gestures that become actions, the context
// menu's entries for each target, the four select commands, and the hosting
// view.
#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include "AppCommand/MenuCommandButton.h"
#include "SidebarFeature/SidebarListBuilder.h"
#include "SidebarFeatureViews/FolderPanels.h"
#include "SidebarFeatureViews/NewGroupAlert.h"
#include "SidebarFeatureViews/SidebarCommands.h"
#include "SidebarFeatureViews/SidebarContextMenu.h"
#include "SidebarFeatureViews/SidebarView.h"
#include "SidebarFeatureViews/SidebarViewController.h"
#include "SidebarViewsFixture.h"

namespace pelora {
namespace {

using namespace sidebarTesting;
using S = SidebarFeature;
using G = GroupsFeature;
using Target = SidebarContextMenu::Target;

// Builds the three groups the tests share. The row order is 4, 9, 2, so the first row does not
// have the smallest id, and a test that expects group 4 proves that row order decides.
std::vector<G::Row> threeGroups(std::optional<std::int64_t> target) {
  std::vector<G::Row> rows{{.id = 4, .name = "Trip"}, {.id = 9, .name = "Family"}, {.id = 2, .name = "Work"}};
  // An empty optional equals no id, so nullopt leaves all three rows unmarked, while 9 marks
  // Family alone.
  for (auto& row : rows) row.isTarget = target == row.id;
  return rows;
}

// Only the group rows are filled in. The rest of the state keeps its defaults, so no catalogs,
// counts or metadata appear unless a test adds them.
S::State stateWithGroups(std::vector<G::Row> rows) {
  S::State state;
  state.groups.rows = SharedFetch<std::vector<G::Row>>(std::move(rows));
  return state;
}

// A sidebar over a recording store, shown.
struct Hosted {
  // Members are built in this order and destroyed in reverse. The window takes the sidebar down
  // with it while the store that the sidebar looks at is still alive, so keep the store declared
  // before the window.
  Recorder recorder;
  Store<Recorder> store;
  QWidget window;
  // Owned by the window through Qt's parent link, so nothing here deletes it.
  SidebarView* sidebar;
  // The comma operator runs application() first and drops its result. This puts the QApplication
  // in place before the window member is built, since Qt cannot create a QWidget without one.
  explicit Hosted(S::State state = S::State()) : store((application(), std::move(state)), recorder) {
    window.resize(260, 700);
    sidebar = new SidebarView(store.view(), &window);
    sidebar->setGeometry(window.rect());
    window.show();
    // Showing a window queues events. Handling them here lets a test ask for row rectangles and
    // send clicks as soon as the constructor returns.
    QCoreApplication::processEvents();
  }
  SidebarOutlineViewController* outline() const { return sidebar->controller()->outline(); }
};

TEST(SidebarViewController, TheOutlineShowsTheBuiltListAndTheStoredSelection) {
  Hosted hosted(stateWithGroups(threeGroups(std::nullopt)));
  SidebarOutlineViewController* outline = hosted.outline();
  // The expected list is built afresh from the store's state, so the test follows any change in
  // the builder and checks only that the outline was given its result.
  EXPECT_EQ(outline->list(), sidebarList(hosted.store.state()));
  EXPECT_EQ(outline->selectedId(), I::allPhotos());  // nothing stored
  EXPECT_EQ(outline->outlineView()->currentIndex(), indexOf(*outline, I::allPhotos()));

  // The selection and the project change inside the store, not through the outline's setters, so
  // the checks below also prove that the controller passes state changes on.
  apply(hosted.store, hosted.recorder, [](S::State& s) {
    NavConfig config;
    config.sidebarItemId = I::group(9);
    s.navConfig = SharedFetch<NavConfig>(config);
    Project project;
    project.uuid = UUID::fromInteger(77);
    s.project = SharedFetch<std::optional<Project>>(project);
  });
  EXPECT_EQ(outline->selectedId(), I::group(9));
  EXPECT_EQ(outline->outlineView()->currentIndex(), indexOf(*outline, I::group(9)));
  EXPECT_EQ(outline->projectUUID, UUID::fromInteger(77));
  // The delegate action behind apply() is not recorded, so an entry here could only come from a
  // view. Moving the current row from code must not be reported as a user's choice.
  EXPECT_TRUE(hosted.recorder.sent->empty());  // the owner's selection is not sent back
}

TEST(SidebarViewController, APendingRenameStartsEditingAndIsAcknowledged) {
  Hosted hosted(stateWithGroups(threeGroups(std::nullopt)));
  apply(hosted.store, hosted.recorder, [](S::State& s) { s.groups.pendingRenameGroupId = 9; });
  // The whole list is compared, so the request must be acknowledged exactly once. The recorder
  // changes no state for it, and pendingRenameGroupId stays at 9.
  EXPECT_EQ(*hosted.recorder.sent, std::vector<S::Action>{S::groups{G::renameBegan{}}});
  // The field is found by object name at any depth below the sidebar. The assertion stops the test
  // when editing did not start, because the pointer is used right after it.
  auto* field = hosted.sidebar->findChild<QLineEdit*>("SidebarRenameField");
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->text(), "Family");
  field->setText("Kids");
  QTest::keyClick(field, Qt::Key_Return);
  QCoreApplication::processEvents();  // the editor commits on the next turn of the loop
  // Only the last action is checked, since renameBegan from the start of the edit is still in the
  // list.
  EXPECT_EQ(hosted.recorder.sent->back(), S::Action(S::groups{G::onSubmitRename{9, "Kids"}}));

  // A group without a row: acknowledged all the same.
  hosted.recorder.sent->clear();
  // 1000 is none of the ids 4, 9 and 2, so no editor can open for it. The list was cleared just
  // before, which makes this renameBegan a new one and not the one sent for group 9.
  apply(hosted.store, hosted.recorder, [](S::State& s) { s.groups.pendingRenameGroupId = 1000; });
  EXPECT_EQ(*hosted.recorder.sent, std::vector<S::Action>{S::groups{G::renameBegan{}}});
}

// Calls the outline's callbacks directly, so what is under test is how the controller turns an id
// and a payload into an action, not the mouse handling or the drag itself.
TEST(SidebarViewController, GesturesBecomeActionsOfTheirSections) {
  Hosted hosted(stateWithGroups(threeGroups(std::nullopt)));
  SidebarOutlineViewController* outline = hosted.outline();
  const DraggedProjectItems items{UUID::fromInteger(1), {3, 4}};
  const auto photos = ProjectItemsDropAction::drop({items});
  // Ratings, Rejected and Starred take this same destination value. Groups and All wrap the photos
  // in destination types of their own, and a group's also carries the row's id.
  const ProjectItemsDropDestination onRow{ProjectItemsDropDestination::projectItems{photos}};
  const std::vector<URL> files{URL::fileURL("/tmp/a.jpg")};
  struct Case {
    const char* what;
    std::function<void()> gesture;
    // Empty means that the gesture must send nothing at all.
    std::optional<S::Action> sent;
  };
  // The table covers each way a callback can end: an action of the section that owns the row, an
  // action of the sidebar itself (a selection, or files dropped with no row), or nothing, as for a
  // rename of Starred or photos on Last Added. The lambdas hold references to the locals above, so
  // the table must not outlive this test.
  const std::vector<Case> cases{
      {"select", [&] { outline->onSelect(kRejected); }, S::listSelectionChanged{kRejected}},
      {"rename a group", [&] { outline->onRename(I::group(2), "W"); }, S::groups{G::onSubmitRename{2, "W"}}},
      {"rename another row", [&] { outline->onRename(kStarred, "W"); }, std::nullopt},
      {"move a group", [&] { outline->onMove(I::group(2), 0); }, S::groups{G::move{{2}, 0}}},
      {"move a missing group", [&] { outline->onMove(I::group(1000), 0); }, std::nullopt},
      {"photos on a group", [&] { outline->onDropPhotoItems(I::group(9), items); },
       S::groups{G::groupDropDestination{{G::RowDropDestination::projectItems{9, photos}}}}},
      {"photos on a rating", [&] { outline->onDropPhotoItems(I::rating(Rating::two), items); },
       S::starred{StarredFeature::ratingDropDestination{Rating::two, onRow}}},
      {"photos on All", [&] { outline->onDropPhotoItems(I::allPhotos(), items); },
       S::allPhotos{AllPhotosFeature::dropDestination{{AllPhotosFeature::DropDestination::projectItems{photos}}}}},
      {"photos on Rejected", [&] { outline->onDropPhotoItems(kRejected, items); },
       S::rejected{RejectedFeature::dropDestination{onRow}}},
      {"photos on Starred", [&] { outline->onDropPhotoItems(kStarred, items); },
       S::starred{StarredFeature::dropDestination{onRow}}},
      {"photos on Last Added", [&] { outline->onDropPhotoItems(I::lastImport(), items); }, std::nullopt},
      {"files on a group", [&] { outline->onDropURLs(I::group(4), files); },
       S::groups{G::groupDropDestination{{G::RowDropDestination::urls{4, URLsDropAction::drop(files)}}}}},
      {"files on the outline", [&] { outline->onDropURLs(std::nullopt, files); },
       S::dropDestination{{S::DropDestination::urls{URLsDropAction::drop(files)}}}},
  };
  for (const Case& c : cases) {
    // Cleared for each case, so that the comparison with a list of one action also catches a
    // gesture that sends twice.
    hosted.recorder.sent->clear();
    c.gesture();
    if (c.sent) {
      EXPECT_EQ(*hosted.recorder.sent, std::vector<S::Action>{*c.sent}) << c.what;
    } else {
      EXPECT_TRUE(hosted.recorder.sent->empty()) << c.what;
    }
  }
}

// --- The context menu

QStringList titles(const std::vector<SidebarMenuItem>& items) {
  // A separator becomes "-" and keeps its place, so comparing two lists checks the grouping of the
  // entries as well as their wording.
  QStringList result;
  for (const auto& item : items) result << (item.isSeparator ? QString("-") : QString::fromStdString(item.title));
  return result;
}

TEST(SidebarContextMenu, EachTargetShowsItsSectionsEntries) {
  application();
  S::State state;
  const AbsoluteURL covered = *AbsoluteURL::fromRawValue("file:///data/Covered.lrcat");
  const AbsoluteURL uncovered = *AbsoluteURL::fromRawValue("file:///data/Other.lrcat");
  // Only one of the two catalogs is listed as a source, which gives the enabled checks at the end
  // one catalog of each kind.
  state.lightroom.sources = SharedFetch<std::vector<AbsoluteURL>>({covered});
  struct Case {
    const char* what;
    Target target;
    QStringList titles;
  };
  const std::vector<Case> cases{
      {"Sources header",
       {Target::sourcesSection{}},
       {"Add Images…", "Add Images from Files…", "-", "Add Watched Folder…", "-", "Manage Sources…"}},
      {"Folders row", {Target::folders{}}, {"Add Images from Files…", "-", "Add Watched Folder…"}},
      {"Groups header", {Target::groupsSection{}}, {"New Group…"}},
      {"Apple Photos row", {Target::photosLibrary{}}, {"Add Images from Photo Library…"}},
      {"a catalog", {Target::lightroomCatalog{covered}}, {"Add Images from Catalog…"}},
  };
  // Only the wording is compared here. Actions and enabled flags are checked separately below.
  for (const Case& c : cases) EXPECT_EQ(titles(sidebarContextMenu(state, c.target)), c.titles) << c.what;

  // The Sources header's entries reach the sidebar and its Folders section.
  const auto sources = sidebarContextMenu(state, {Target::sourcesSection{}});
  // The indexes count separators. Entries 2 and 4 are the "-" lines, so the watched folder entry
  // is number 3 and Manage Sources is number 5.
  EXPECT_EQ(sources[0].action, S::Action(S::importButtonTapped{}));
  EXPECT_EQ(sources[1].action, S::Action(S::folders{FoldersFeature::importFilesButtonTapped{}}));
  EXPECT_EQ(sources[3].action, S::Action(S::folders{FoldersFeature::addWatchedFolderButtonTapped{}}));
  EXPECT_EQ(sources[5].action, S::Action(S::manageSourcesButtonTapped{}));
  // Section entries are lifted into the sidebar's actions.
  EXPECT_EQ(sidebarContextMenu(state, {Target::group{9}})[0].action,
            S::Action(S::groups{G::renameGroupButtonTapped{9}}));
  // A catalog no import source covers cannot be added from.
  EXPECT_TRUE(sidebarContextMenu(state, {Target::lightroomCatalog{covered}})[0].enabled);
  // The entry stays in the menu and is only disabled, so the index 0 is valid for an uncovered
  // catalog too.
  EXPECT_FALSE(sidebarContextMenu(state, {Target::lightroomCatalog{uncovered}})[0].enabled);
}

// Right-clicks on the outline: rows and headers with a menu show it, built
// for that target; the library and metadata show none.
TEST(SidebarContextMenu, ARightClickShowsTheTargetsMenuOrNone) {
  // Group 9 is the target group, which is what the check mark tested further down depends on.
  Hosted hosted(stateWithGroups(threeGroups(9)));
  // One camera is enough to bring up the Metadata header and the Cameras row, both needed for the
  // targets without a menu.
  apply(hosted.store, hosted.recorder, [](S::State& s) {
    MetadataFacets facets;
    facets.cameras[{"Leica", "Q2"}] = 3;
    s.metadata.facets = SharedFetch<MetadataFacets>(facets);
  });
  SidebarOutlineViewController* outline = hosted.outline();
  SidebarOutlineView* view = outline->outlineView();
  // Sends the event straight to the viewport at the middle of the row and returns the menu only if
  // it is showing afterwards. Each menu has to be hidden before the next call, or the old one
  // would pass for the new one.
  auto rightClick = [&](const QModelIndex& index) -> QMenu* {
    const QPoint at = view->visualRect(index).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(view->viewport(), &event);
    QMenu* menu = hosted.sidebar->controller()->contextMenu();
    const bool shown = menu->isVisible();
    return shown ? menu : nullptr;
  };
  QMenu* menu = rightClick(headerIndex(*outline, L::SectionID::groups));
  ASSERT_NE(menu, nullptr);
  QStringList shown;
  for (QAction* action : menu->actions()) shown << action->text();
  EXPECT_EQ(shown, QStringList{"New Group…"});
  // Triggering the entry proves that the menu is wired to the store, not just filled with the
  // right titles.
  menu->actions()[0]->trigger();
  EXPECT_EQ(hosted.recorder.sent->back(), S::Action(S::groups{G::newGroupButtonTapped{}}));
  menu->hide();

  menu = rightClick(indexOf(*outline, I::group(9)));
  ASSERT_NE(menu, nullptr);
  // QMenu lists separators among its actions, so any separator would count towards the four.
  EXPECT_EQ(menu->actions().size(), 4);
  EXPECT_TRUE(menu->actions()[1]->isChecked());  // "Collect Here" on the target group
  menu->hide();

  view->expand(indexOf(*outline, kCameras));
  for (const QModelIndex& index : {indexOf(*outline, I::allPhotos()), indexOf(*outline, kStarred),
                                   indexOf(*outline, kRejected), indexOf(*outline, kCameras),
                                   headerIndex(*outline, L::SectionID::metadata)}) {
    // An index that is not valid has an empty rectangle, and the click would land on some other
    // spot. The null menu below would then prove nothing about this row.
    ASSERT_TRUE(index.isValid());
    EXPECT_EQ(rightClick(index), nullptr) << index.data().toString().toStdString();
  }
  // Empty space: no menu, and no target asked about.
  const std::optional<SidebarMenuTarget> before = hosted.sidebar->controller()->menuTarget();
  // The point lies 4 pixels above the bottom of the viewport. It is empty only while the rows end
  // above that, which the 700 pixel window leaves room for; more rows or a smaller window could
  // put a row under it.
  const QPoint empty(30, view->viewport()->height() - 4);
  QContextMenuEvent below(QContextMenuEvent::Mouse, empty, view->viewport()->mapToGlobal(empty));
  QCoreApplication::sendEvent(view->viewport(), &below);
  EXPECT_FALSE(hosted.sidebar->controller()->contextMenu()->isVisible());
  // The target from an earlier click is still stored, so the test compares it with the value
  // before the click instead of expecting none.
  EXPECT_EQ(hosted.sidebar->controller()->menuTarget(), before);
}

// A Meta click (Meta plays Control) opens the menu where there is one, and
// only a header without one toggles; the Menu key opens the selected row's.
TEST(SidebarContextMenu, AMetaClickOrTheMenuKeyOpensTheMenuToo) {
  Hosted hosted(stateWithGroups(threeGroups(std::nullopt)));
  // Gives the outline a Metadata header, the one without a menu that this test clicks.
  apply(hosted.store, hosted.recorder, [](S::State& s) {
    MetadataFacets facets;
    facets.cameras[{"Leica", "Q2"}] = 3;
    s.metadata.facets = SharedFetch<MetadataFacets>(facets);
  });
  SidebarOutlineViewController* outline = hosted.outline();
  SidebarOutlineView* view = outline->outlineView();
  QMenu* menu = hosted.sidebar->controller()->contextMenu();
  const QModelIndex groups = headerIndex(*outline, L::SectionID::groups);
  const QModelIndex metadata = headerIndex(*outline, L::SectionID::metadata);

  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::MetaModifier, view->visualRect(groups).center());
  EXPECT_TRUE(menu->isVisible());
  // The click that opened the menu must not have collapsed the section as well.
  EXPECT_TRUE(view->isExpanded(groups));
  EXPECT_EQ(hosted.sidebar->controller()->menuTarget(), SidebarMenuTarget::section(L::SectionID::groups));
  // Hidden so that the check after the next click cannot see this menu still open.
  menu->hide();

  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::MetaModifier, view->visualRect(metadata).center());
  EXPECT_FALSE(menu->isVisible());
  // With no menu to open, the same click falls through to the toggle and leaves the header
  // collapsed.
  EXPECT_FALSE(view->isExpanded(metadata));

  outline->setSelectedId(I::group(2));
  // A keyboard event carries no useful position, here the point (0, 0). The menu must therefore
  // come from the selection, group 2, and not from the row under that point.
  QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(), view->viewport()->mapToGlobal(QPoint()));
  QCoreApplication::sendEvent(view->viewport(), &key);
  EXPECT_TRUE(menu->isVisible());
  EXPECT_EQ(hosted.sidebar->controller()->menuTarget(), SidebarMenuTarget::row(I::group(2)));
  menu->hide();
}

// --- Commands and the hosting view

TEST(SidebarCommands, TitlesAndControlChordsWithOrWithoutAStore) {
  application();
  Recorder recorder;
  Store<Recorder> store(stateWithGroups(threeGroups(std::nullopt)), recorder);
  struct Case {
    std::shared_ptr<AppCommand> command;
    QString title;
    QKeySequence key;
  };
  // The first pass hands each command an empty store view, the second a real one. Titles and
  // shortcuts must match in both, and only the enabled state may differ.
  for (bool withStore : {false, true}) {
    std::optional<SidebarStoreView> view;
    if (withStore) view = store.view();
    const std::vector<Case> cases{
        {std::make_shared<SelectSidebarAllCommand>(view), "All", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_A)},
        {std::make_shared<SelectSidebarStarredCommand>(view), "Starred", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S)},
        {std::make_shared<SelectSidebarRejectedCommand>(view), "Rejected",
         QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_D)},
        {std::make_shared<SelectSidebarGroupCommand>(view), "Group", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_G)},
    };
    for (const Case& c : cases) {
      MenuCommandButton button(c.command);
      EXPECT_EQ(button.text(), c.title);
      EXPECT_EQ(button.shortcut(), c.key) << c.title.toStdString();
      EXPECT_EQ(button.isEnabled(), withStore) << c.title.toStdString();
      EXPECT_FALSE(button.isCheckable());
      // Triggered in both passes on purpose. The first pass must add nothing to the list compared
      // after the loop.
      button.trigger();
    }
  }
  // Eight triggers leave four actions, those of the pass with a store, in table order. The group
  // command picks 4 because no row is the target and 4 is the first row.
  EXPECT_EQ(*recorder.sent, (std::vector<S::Action>{S::selectSidebarItemCommand{I::allPhotos()},
                                                   S::selectSidebarItemCommand{kStarred},
                                                   S::selectSidebarItemCommand{kRejected},
                                                   S::selectSidebarItemCommand{I::group(4)}}));
}

// The target group wins wherever it stands, then the first row, and without rows the command is
// disabled. For the order 4, 9, 2 this gives 9 with a target and 4 without.
TEST(SidebarCommands, TheGroupCommandPrefersTheTargetGroup) {
  application();
  struct Case {
    const char* what;
    std::vector<G::Row> rows;
    std::optional<std::int64_t> selects;
  };
  for (const Case& c : {Case{"the second is the target", threeGroups(9), 9},
                        Case{"no target", threeGroups(std::nullopt), 4}, Case{"no groups", {}, std::nullopt}}) {
    // A new recorder and store for each case, so that no action carries over from the case before.
    Recorder recorder;
    Store<Recorder> store(stateWithGroups(c.rows), recorder);
    SelectSidebarGroupCommand command{store.view()};
    EXPECT_EQ(command.isEnabled(), c.selects.has_value()) << c.what;
    // Called directly, without a button whose disabled state would stop it, so the command itself
    // must cope with having no group to select.
    command.perform();
    if (c.selects) {
      EXPECT_EQ(*recorder.sent, std::vector<S::Action>{S::selectSidebarItemCommand{I::group(*c.selects)}}) << c.what;
    } else {
      EXPECT_TRUE(recorder.sent->empty()) << c.what;
    }
  }
}

TEST(SidebarView, HostsTheOutlineWithTheAlertAndPanelsOverIt) {
  S::State state = stateWithGroups(threeGroups(9));
  RatingCounts counts;
  // The two ratings add up to this total: 3 + 12342 = 12345.
  counts.starred = 12345;
  counts.byRating = {{Rating::five, 3}, {Rating::one, 12342}};
  state.starred.counts = SharedFetch<RatingCounts>(counts);
  state.allPhotos.count = SharedFetch<std::int64_t>(20000);
  // A zero inside the optional is a count that is known to be 0, which is different from an
  // optional without a value.
  state.lastImport.count = SharedFetch<std::optional<std::int64_t>>(0);
  Hosted hosted(std::move(state));
  // The alert and the panels are made over the sidebar, once each.
  auto count = [&](auto* none) {
    using T = std::remove_pointer_t<decltype(none)>;
    int n = 0;
    // Only direct children are visited, so a count of 1 also shows that the sidebar itself is the
    // parent. The null pointer passed in serves only to name the type to count.
    for (QObject* child : hosted.sidebar->children()) n += dynamic_cast<T*>(child) != nullptr;
    return n;
  };
  EXPECT_EQ(count(static_cast<NewGroupAlertModifier*>(nullptr)), 1);
  EXPECT_EQ(count(static_cast<LocateFolderModifier*>(nullptr)), 1);
  EXPECT_EQ(count(static_cast<WatchFolderModifier*>(nullptr)), 1);
  EXPECT_EQ(hosted.sidebar->outlineView()->parentWidget(), hosted.sidebar);
  EXPECT_EQ(hosted.sidebar->outlineView()->geometry(), hosted.sidebar->rect());
  // Without animation the rows under Starred take their final places at once, so the picture taken
  // below does not catch them halfway.
  hosted.sidebar->outlineView()->setAnimated(false);
  hosted.sidebar->outlineView()->expand(indexOf(*hosted.outline(), kStarred));
  QCoreApplication::processEvents();
  // The picture is saved only when the variable names a directory. The result of saving is not
  // checked, so it does not affect whether the test passes.
  if (const char* out = std::getenv("PELORA_GRAB_DIR")) hosted.window.grab().save(QString(out) + "/sidebar.png");
}

}  // namespace
}  // namespace pelora
