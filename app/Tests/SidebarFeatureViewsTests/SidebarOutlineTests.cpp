// The sidebar outline: how each new list reaches the model (nothing, rows
// refreshed in place, or a reset), expansion and selection across reloads,
// header clicks, keys, type-select, renames, and drags in and out.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include "Coding/Coding.h"
#include "SidebarFeatureViews/SidebarCellView.h"
#include "SidebarFeatureViews/SidebarOutlineViewController.h"
#include "SidebarViewsFixture.h"

namespace pelora {
namespace {

using namespace sidebarTesting;

// An outline shown in a window, holding the sample list.
struct Shown {
  // Declared first so that the application exists before `window` is constructed; a QWidget cannot
  // be made without one.
  bool started = (application(), true);
  QWidget window;
  SidebarOutlineViewController* outline;
  explicit Shown(L list = sampleList()) {
    window.resize(260, 900);
    outline = new SidebarOutlineViewController(L{}, &window);
    outline->outlineView()->setGeometry(window.rect());
    window.show();
    // The outline starts from an empty list and receives this one as an update, the same way later
    // lists reach it. A test therefore begins with the sample list already loaded.
    outline->setList(std::move(list));
    QCoreApplication::processEvents();
  }
  SidebarOutlineView* view() const { return outline->outlineView(); }
  // The point is in viewport coordinates, which is why the tests send their mouse and drag events
  // to the viewport and not to the view.
  QPoint center(const QModelIndex& index) const { return view()->visualRect(index).center(); }
};

// What the model tells its views.
struct ModelSignals {
  // The spies count from construction on, so a test creates them after the outline has loaded and
  // sees only the signals of its own changes.
  QSignalSpy dataChanged, reset, layout, inserted, removed;
  explicit ModelSignals(QAbstractItemModel* model)
      : dataChanged(model, &QAbstractItemModel::dataChanged),
        reset(model, &QAbstractItemModel::modelReset),
        layout(model, &QAbstractItemModel::layoutChanged),
        inserted(model, &QAbstractItemModel::rowsInserted),
        removed(model, &QAbstractItemModel::rowsRemoved) {}
  int total() const { return int(dataChanged.size() + reset.size() + layout.size() + inserted.size() + removed.size()); }
  // Gives the first index of each dataChanged signal, one entry per signal rather than per row.
  std::vector<QModelIndex> changedRows() const {
    std::vector<QModelIndex> rows;
    for (const auto& args : dataChanged) rows.push_back(args[0].value<QModelIndex>());
    return rows;
  }
};

TEST(SidebarOutline, AnEqualListTellsTheViewNothingAndANewShapeResets) {
  Shown shown;
  // Kept as a pointer to tell later whether the outline kept its nodes or built new ones. It is
  // not used after the reset at the end.
  const SidebarNode* all = shown.outline->findRow(I::allPhotos());
  ModelSignals model(shown.outline->model());
  shown.outline->setList(sampleList());
  EXPECT_EQ(model.total(), 0);

  // A deep badge: the same nodes, one row told.
  L list = sampleList();
  rowOf(list, I::lightroomCollection(3)).badge = 99;
  shown.outline->setList(list);
  EXPECT_EQ(model.reset.size(), 0);
  ASSERT_EQ(model.changedRows().size(), 1u);
  // The collection lies several levels down, yet it alone is reported; its parents and section are
  // not.
  EXPECT_EQ(model.changedRows()[0], indexOf(*shown.outline, I::lightroomCollection(3)));
  EXPECT_EQ(shown.outline->findRow(I::allPhotos()), all);

  // A section losing its title: a reset with new nodes.
  list.sections[3].title.reset();
  // The rows are unchanged, but a section without a title is a different shape, so refreshing rows
  // in place is not enough.
  shown.outline->setList(list);
  EXPECT_EQ(model.reset.size(), 1);
}

TEST(SidebarOutline, AReloadRestoresExpansionAndSelection) {
  Shown shown;
  SidebarOutlineView* view = shown.view();
  // A new sidebar: every section open, Folders and Apple Photos open, the
  // other rows closed.
  EXPECT_TRUE(view->isExpanded(headerIndex(*shown.outline, L::SectionID::groups)));
  EXPECT_TRUE(view->isExpanded(indexOf(*shown.outline, kFolders)));
  EXPECT_TRUE(view->isExpanded(indexOf(*shown.outline, kPhotosLibrary)));
  EXPECT_FALSE(view->isExpanded(indexOf(*shown.outline, kStarred)));
  EXPECT_FALSE(view->isExpanded(indexOf(*shown.outline, I::lightroomCollection(1))));

  // The user opens Starred, closes the Groups header and Apple Photos.
  view->expand(indexOf(*shown.outline, kStarred));
  // The header is toggled by a real click, while the two rows are opened and closed through the
  // view; both ways have to survive the reload.
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                    shown.center(headerIndex(*shown.outline, L::SectionID::groups)));
  view->collapse(indexOf(*shown.outline, kPhotosLibrary));
  shown.outline->setSelectedId(I::group(7));

  ModelSignals model(shown.outline->model());
  L list = sampleList();
  // An added row changes the shape and so forces a reset. Indexes from before it are no longer
  // valid, which is why each check asks for its index again.
  list.sections[1].rows.push_back(groupRow(8, "New", 0));
  shown.outline->setList(list);
  ASSERT_EQ(model.reset.size(), 1);
  EXPECT_TRUE(view->isExpanded(indexOf(*shown.outline, kStarred)));
  EXPECT_TRUE(view->isExpanded(indexOf(*shown.outline, kFolders)));
  EXPECT_FALSE(view->isExpanded(indexOf(*shown.outline, kPhotosLibrary)));
  // The selected group opened its section again, and that is recorded.
  EXPECT_TRUE(view->isExpanded(headerIndex(*shown.outline, L::SectionID::groups)));
  EXPECT_EQ(shown.outline->collapsedSections().count(L::SectionID::groups), 0u);
  EXPECT_EQ(view->selectionModel()->selectedIndexes(), QModelIndexList{indexOf(*shown.outline, I::group(7))});

  // A collapsed section stays collapsed through a reload.
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                    shown.center(headerIndex(*shown.outline, L::SectionID::metadata)));
  // Taking the extra group out changes the shape once more, this time with the Metadata section
  // closed.
  list.sections[1].rows.pop_back();
  shown.outline->setList(list);
  EXPECT_FALSE(view->isExpanded(headerIndex(*shown.outline, L::SectionID::metadata)));
}

TEST(SidebarOutline, ASelectionInsideCollapsedRowsOpensAndRecordsThem) {
  Shown shown;
  SidebarOutlineView* view = shown.view();
  // Folders is closed first and its section after it, so two levels above the target are shut.
  // Collection 1, also on the way, was never opened.
  view->collapse(indexOf(*shown.outline, kFolders));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                    shown.center(headerIndex(*shown.outline, L::SectionID::sources)));
  ASSERT_EQ(shown.outline->collapsedSections().count(L::SectionID::sources), 1u);

  int selections = 0;
  // Counts reports to the owner. A selection set from outside must open the rows above it without
  // one, so the count stays 0.
  shown.outline->onSelect = [&](const I&) { ++selections; };
  shown.outline->setSelectedId(I::lightroomCollection(3));
  EXPECT_TRUE(view->isExpanded(headerIndex(*shown.outline, L::SectionID::sources)));
  EXPECT_TRUE(view->isExpanded(indexOf(*shown.outline, kFolders)));
  EXPECT_TRUE(view->isExpanded(indexOf(*shown.outline, I::lightroomCollection(1))));
  // The opened row is recorded as well as shown, so the outline's own record of open rows agrees
  // with the view.
  EXPECT_EQ(shown.outline->expandedIds().count(I::lightroomCollection(1)), 1u);
  EXPECT_EQ(shown.outline->collapsedSections().count(L::SectionID::sources), 0u);
  EXPECT_EQ(view->currentIndex(), indexOf(*shown.outline, I::lightroomCollection(3)));
  EXPECT_EQ(selections, 0);

  // An id without a row leaves the selection as it is.
  shown.outline->setSelectedId(I::group(1000));
  EXPECT_EQ(view->currentIndex(), indexOf(*shown.outline, I::lightroomCollection(3)));
}

TEST(SidebarOutline, AUserSelectionIsReportedOnceAndNeverLoopsBack) {
  Shown shown;
  SidebarOutlineView* view = shown.view();
  std::vector<I> selected;
  shown.outline->onSelect = [&](const I& id) { selected.push_back(id); };
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, shown.center(indexOf(*shown.outline, kRejected)));
  EXPECT_EQ(selected, std::vector<I>{kRejected});
  EXPECT_EQ(shown.outline->selectedId(), kRejected);
  // The owner hands the same item back, then another: nothing is reported.
  shown.outline->setSelectedId(kRejected);
  // A different item moves the selection but still reports nothing; only clicks and keys do.
  // Without that, an owner that answers a report by setting the id would be called again by its
  // own change.
  shown.outline->setSelectedId(I::group(42));
  EXPECT_EQ(selected, std::vector<I>{kRejected});
  // The keyboard: one report per move.
  view->setFocus();
  QTest::keyClick(view, Qt::Key_Down);
  // Down starts from group 42, which was set from outside, and lands on group 7. This shows that
  // the view's current row had followed the id.
  EXPECT_EQ(selected, (std::vector<I>{kRejected, I::group(7)}));
}

TEST(SidebarOutline, TheSelectionNeverBecomesEmpty) {
  Shown shown;
  SidebarOutlineView* view = shown.view();
  std::vector<I> selected;
  shown.outline->onSelect = [&](const I& id) { selected.push_back(id); };
  const QModelIndex all = indexOf(*shown.outline, I::allPhotos());
  // The first row is selected without anyone choosing it; the rest of the test needs this starting
  // point.
  ASSERT_TRUE(view->selectionModel()->isSelected(all));
  // A Control-click on the selected row, Control-Space, and a click below
  // the rows would each clear a plain tree view's selection.
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, shown.center(all));
  EXPECT_TRUE(view->selectionModel()->isSelected(all));
  view->setFocus();
  QTest::keyClick(view, Qt::Key_Space, Qt::ControlModifier);
  EXPECT_TRUE(view->selectionModel()->isSelected(all));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(40, view->viewport()->height() - 5));
  EXPECT_TRUE(view->selectionModel()->isSelected(all));
  EXPECT_EQ(shown.outline->selectedId(), I::allPhotos());
  // Nothing was reported either: the selection did not merely come back after being cleared, with
  // the owner hearing of it.
  EXPECT_TRUE(selected.empty());
}

TEST(SidebarOutline, HomeAndEndPassOverHeadersToTheNearestRow) {
  Shown shown;
  SidebarOutlineView* view = shown.view();
  // The library section's header comes first and the metadata one last
  // once its section is collapsed.
  view->collapse(headerIndex(*shown.outline, L::SectionID::metadata));
  view->setFocus();
  // Starts from a row in the middle, so both End and Home have to move.
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, shown.center(indexOf(*shown.outline, I::group(7))));
  QTest::keyClick(view, Qt::Key_End);
  // The last visible line is now the Metadata header, which cannot be selected, so End settles on
  // the row above it. Home does the reverse at the top and settles on the row below the first
  // header.
  EXPECT_EQ(shown.outline->selectedId(), I::lightroomCollection(5));
  QTest::keyClick(view, Qt::Key_Home);
  EXPECT_EQ(shown.outline->selectedId(), I::allPhotos());
}

TEST(SidebarOutline, AHeaderClickTogglesItsSectionAndNeverSelects) {
  Shown shown;
  SidebarOutlineView* view = shown.view();
  int selections = 0;
  shown.outline->onSelect = [&](const I&) { ++selections; };
  std::vector<std::unordered_set<I>> reported;
  shown.outline->onExpansionChange = [&](const std::unordered_set<I>& ids) { reported.push_back(ids); };
  const QModelIndex groups = headerIndex(*shown.outline, L::SectionID::groups);
  // Opening and closing a section does not reset the model, so these indexes stay valid and can be
  // compared after the clicks.
  const QModelIndexList before = view->selectionModel()->selectedIndexes();
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, shown.center(groups));
  EXPECT_FALSE(view->isExpanded(groups));
  // A closed section is recorded by its id in a set of its own, apart from the expanded rows, and
  // the second click takes it out again.
  EXPECT_EQ(shown.outline->collapsedSections(), std::set<L::SectionID>{L::SectionID::groups});
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, shown.center(groups));
  EXPECT_TRUE(view->isExpanded(groups));
  EXPECT_TRUE(shown.outline->collapsedSections().empty());
  EXPECT_EQ(view->selectionModel()->selectedIndexes(), before);
  EXPECT_EQ(selections, 0);
  EXPECT_TRUE(reported.empty());  // sections are not reported
  // Without the selectable flag the view itself refuses to select a header, by mouse or by key.
  EXPECT_FALSE(shown.outline->model()->flags(groups) & Qt::ItemIsSelectable);
}

TEST(SidebarOutline, TypeSelectFindsRowsByTitleAndSkipsHeaders) {
  Shown shown;
  SidebarOutlineView* view = shown.view();
  std::vector<I> selected;
  shown.outline->onSelect = [&](const I& id) { selected.push_back(id); };
  view->setFocus();
  // "Groups" is a header above "Garden".
  QTest::keyClicks(view, "g");
  EXPECT_EQ(selected, std::vector<I>{I::group(42)});
  // "Metadata" is a header; no row starts with "m".
  QTest::qWait(QApplication::keyboardInputInterval() + 50);
  QTest::keyClicks(view, "m");
  // A search without a match leaves the current row where it was.
  EXPECT_EQ(view->currentIndex(), indexOf(*shown.outline, I::group(42)));
}

TEST(SidebarOutline, KeysThatLeaveTheSelectionGoToTheUnhandledKeyHook) {
  Shown shown;
  SidebarOutlineView* view = shown.view();
  std::vector<int> unhandled;
  shown.outline->onUnhandledKey = [&](QKeyEvent* event) { unhandled.push_back(event->key()); };
  view->setFocus();
  QTest::keyClick(view, Qt::Key_Left);   // All has nothing to collapse
  QTest::keyClick(view, Qt::Key_Down);   // moves to Starred
  QTest::keyClick(view, Qt::Key_Right);  // opens Starred, the selection stays
  QTest::keyClick(view, Qt::Key_Space);
  // Down is absent because it moved the selection. Right is present although it opened Starred:
  // what counts is whether the selection changed, not whether the view made use of the key.
  EXPECT_EQ(unhandled, (std::vector<int>{Qt::Key_Left, Qt::Key_Right, Qt::Key_Space}));
  EXPECT_TRUE(view->isExpanded(indexOf(*shown.outline, kStarred)));
}

TEST(SidebarOutline, ABadgeChangeDuringARenameLeavesTheEditedRowToTheEnd) {
  Shown shown;
  std::vector<std::pair<I, std::string>> renamed;
  shown.outline->onRename = [&](const I& id, const std::string& title) { renamed.emplace_back(id, title); };
  ASSERT_TRUE(shown.outline->beginRenaming(I::group(42)));
  auto* field = shown.view()->findChild<QLineEdit*>("SidebarRenameField");
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->text(), "Garden");

  ModelSignals model(shown.outline->model());
  L list = sampleList();
  // Group 7 gets a new badge, and group 42, which is being edited, a new badge and title. Only
  // group 7 may be told to the view now, since refreshing the edited row could disturb the text in
  // the field.
  rowOf(list, I::group(7)).badge = 30;
  rowOf(list, I::group(42)).badge = 31;
  rowOf(list, I::group(42)).title = "Garden 2";
  shown.outline->setList(list);
  EXPECT_EQ(model.reset.size(), 0);
  EXPECT_EQ(model.changedRows(), std::vector<QModelIndex>{indexOf(*shown.outline, I::group(7))});
  EXPECT_EQ(field->text(), "Garden");

  // Escape ends the edit without a rename, and the title that came in meanwhile, "Garden 2", is
  // then what the model shows.
  QTest::keyClick(field, Qt::Key_Escape);
  EXPECT_TRUE(renamed.empty());
  EXPECT_EQ(shown.outline->model()->data(indexOf(*shown.outline, I::group(42)), Qt::DisplayRole).toString(),
            "Garden 2");
}

TEST(SidebarOutline, ARenameCommitsItsTrimmedTitleOnlyWhenItChanged) {
  struct Case {
    const char* typed;
    Qt::Key key;
    std::optional<std::string> reported;
  };
  // The text is trimmed before it is judged: " Trip " is reported as "Trip", three spaces count as
  // empty, and " Garden" equals the present title, so the last two report nothing. Tab commits
  // like Return, and Escape drops whatever was typed.
  for (const Case& c : {Case{" Trip ", Qt::Key_Return, "Trip"}, Case{"Trip", Qt::Key_Escape, std::nullopt},
                        Case{"   ", Qt::Key_Return, std::nullopt}, Case{" Garden", Qt::Key_Return, std::nullopt},
                        Case{"", Qt::Key_Return, std::nullopt}, Case{"Trip", Qt::Key_Tab, "Trip"}}) {
    Shown shown;
    std::vector<std::pair<I, std::string>> renamed;
    shown.outline->onRename = [&](const I& id, const std::string& title) { renamed.emplace_back(id, title); };
    ASSERT_TRUE(shown.outline->beginRenaming(I::group(42)));
    auto* field = shown.view()->findChild<QLineEdit*>("SidebarRenameField");
    ASSERT_NE(field, nullptr);
    field->setText(c.typed);
    QTest::keyClick(field, c.key);
    // Lets the closing of the editor finish before the results are read.
    QCoreApplication::processEvents();
    if (c.reported) {
      EXPECT_EQ(renamed, (std::vector<std::pair<I, std::string>>{{I::group(42), *c.reported}})) << c.typed;
    } else {
      EXPECT_TRUE(renamed.empty()) << c.typed;
    }
    // The edit has to end in each case, also when nothing was reported; a node still marked as
    // edited would go on holding back its refreshes.
    EXPECT_EQ(shown.outline->delegate()->editingNode(), nullptr) << c.typed;
  }
}

TEST(SidebarOutline, OnlyRenamableRowsOpenTheEditor) {
  Shown shown;
  SidebarOutlineView* view = shown.view();
  // An id without a row is answered with false and opens nothing.
  EXPECT_FALSE(shown.outline->beginRenaming(I::group(1000)));
  // The same double-click is tried on a row that cannot be renamed and then on a group, so the
  // difference lies in the row and not in the gesture.
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, shown.center(indexOf(*shown.outline, kRejected)));
  EXPECT_EQ(view->findChild<QLineEdit*>("SidebarRenameField"), nullptr);
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, shown.center(indexOf(*shown.outline, I::group(7))));
  auto* field = view->findChild<QLineEdit*>("SidebarRenameField");
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->text(), "Family");
}

// --- Drags

QPoint topEdge(const Shown& shown, const QModelIndex& index) { return shown.view()->visualRect(index).topLeft() + QPoint(40, 1); }

// The file need not exist: the tests only compare its URL.
std::unique_ptr<QMimeData> files() {
  auto data = std::make_unique<QMimeData>();
  data->setUrls({QUrl::fromLocalFile("/tmp/a.jpg")});
  return data;
}
// Builds what a drag of project photos carries: the project and the ids as JSON under the app's
// own type and, if asked, a file URL beside them. With both present, the outline has to choose
// which one to use.
std::unique_ptr<QMimeData> photos(const UUID& project, std::vector<std::int64_t> ids, bool withFiles) {
  auto data = withFiles ? files() : std::make_unique<QMimeData>();
  const std::string json = encodeJSON(DraggedProjectItems{project, std::move(ids)});
  data->setData(QString::fromUtf8(kDraggedProjectItemsMIMEType.data()), QByteArray::fromStdString(json));
  return data;
}
// Carries the row's id in the same JSON form that the model writes for a dragged group.
std::unique_ptr<QMimeData> groupDrag(std::int64_t id) {
  auto data = std::make_unique<QMimeData>();
  data->setData(QString::fromUtf8(kSidebarRowMIMEType.data()), QByteArray::fromStdString(encodeJSON(I::group(id))));
  return data;
}

// Brings the drag into the outline and moves it to `at`; answers whether
// the outline takes it there.
bool hover(Shown& shown, const QMimeData& data, QPoint at) {
  // Qt expects an enter before any move. The enter is accepted for each drag used here, and
  // whether the place suits it is answered by the move, so that is the result handed back.
  QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
  QCoreApplication::sendEvent(shown.view()->viewport(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
  QCoreApplication::sendEvent(shown.view()->viewport(), &move);
  return move.isAccepted();
}
bool drop(Shown& shown, const QMimeData& data, QPoint at) {
  // The drop is sent even when the hover was refused, so the outline's own check at drop time is
  // tested too and not just the one made while moving.
  hover(shown, data, at);
  QDropEvent event(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
  QCoreApplication::sendEvent(shown.view()->viewport(), &event);
  return event.isAccepted();
}

TEST(SidebarOutline, ADragHeldNearAnEdgeScrollsTheOutline) {
  Shown shown;
  // Made low enough that the rows no longer fit; the assertion on the scroll bar's maximum
  // confirms there is something to scroll.
  shown.window.resize(260, 120);
  shown.view()->setGeometry(shown.window.rect());
  QCoreApplication::processEvents();
  QScrollBar* bar = shown.view()->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  ASSERT_EQ(bar->value(), 0);
  auto data = files();
  const int bottom = shown.view()->viewport()->height() - 3;
  hover(shown, *data, QPoint(40, bottom));
  // No further move is sent, so the outline has to keep scrolling by itself while the drag rests
  // near the edge.
  EXPECT_TRUE(QTest::qWaitFor([&] { return bar->value() == bar->maximum(); }, 5000));
  // Back in the middle it stops; near the top it goes back up.
  hover(shown, *data, QPoint(40, bottom / 2));
  const int held = bar->value();
  // The wait gives a scroll that had not stopped the time to show itself as a changed value.
  QTest::qWait(150);
  EXPECT_EQ(bar->value(), held);
  hover(shown, *data, QPoint(40, 2));
  EXPECT_TRUE(QTest::qWaitFor([&] { return bar->value() == 0; }, 5000));
  // Ends the drag, which would otherwise still be open near the top edge when the outline is torn
  // down.
  QDragLeaveEvent leave;
  QCoreApplication::sendEvent(shown.view()->viewport(), &leave);
}

TEST(SidebarOutline, OnlyRowsOfReorderableSectionsCarryTheirId) {
  Shown shown;
  auto* model = shown.outline->model();
  // The caller owns what mimeData returns, hence the unique_ptr.
  std::unique_ptr<QMimeData> group(model->mimeData({indexOf(*shown.outline, I::group(42))}));
  ASSERT_NE(group, nullptr);
  // The type and the JSON are written out instead of taken from the constants, so a change to
  // either one fails here.
  EXPECT_EQ(group->formats(), QStringList{"application/x-co.sorvanel.pelora.sidebarRow"});
  EXPECT_EQ(group->data("application/x-co.sorvanel.pelora.sidebarRow"), QByteArray(R"({"group":{"_0":42}})"));
  // Rows from sections that cannot be reordered give no data at all, and they also lack the drag
  // flag, so a drag from them does not start in the first place.
  for (const I& id : {I::allPhotos(), kStarred, kFolders, I::lightroomCollection(1), kCameras}) {
    std::unique_ptr<QMimeData> none(model->mimeData({indexOf(*shown.outline, id)}));
    EXPECT_EQ(none, nullptr);
    EXPECT_FALSE(model->flags(indexOf(*shown.outline, id)) & Qt::ItemIsDragEnabled);
  }
  EXPECT_EQ(model->mimeData({headerIndex(*shown.outline, L::SectionID::groups)}), nullptr);
}

TEST(SidebarOutline, AGroupDroppedBetweenGroupsMovesAndNowhereElse) {
  Shown shown;
  std::vector<std::pair<I, std::int64_t>> moves;
  shown.outline->onMove = [&](const I& id, std::int64_t index) { moves.emplace_back(id, index); };
  const auto data = groupDrag(42);
  // On a row, between the Sources rows, between sections: refused.
  EXPECT_FALSE(hover(shown, *data, shown.center(indexOf(*shown.outline, I::group(7)))));
  EXPECT_FALSE(hover(shown, *data, topEdge(shown, indexOf(*shown.outline, kPhotosLibrary))));
  EXPECT_FALSE(hover(shown, *data, topEdge(shown, headerIndex(*shown.outline, L::SectionID::groups))));
  EXPECT_FALSE(drop(shown, *data, shown.center(indexOf(*shown.outline, I::group(7)))));
  // Between the two groups: a move to index 1.
  const QPoint between = topEdge(shown, indexOf(*shown.outline, I::group(7)));
  EXPECT_TRUE(hover(shown, *data, between));
  EXPECT_EQ(shown.view()->dropHighlight().kind, SidebarDropHighlight::Kind::between);
  EXPECT_TRUE(drop(shown, *data, between));
  // A single entry: the refused drop before it reported no move.
  EXPECT_EQ(moves, (std::vector<std::pair<I, std::int64_t>>{{I::group(42), 1}}));
  // The mark between the rows has to go once the drop is done.
  EXPECT_EQ(shown.view()->dropHighlight().kind, SidebarDropHighlight::Kind::none);
}

TEST(SidebarOutline, PhotosAndFilesLandWhereTheRowsTakeThem) {
  const UUID project = UUID::fromInteger(5), other = UUID::fromInteger(6);
  struct Case {
    const char* what;
    // Functions rather than values, because each case gets its own outline: the data is made
    // afresh, and the point can only be worked out once that outline is on screen.
    std::function<std::unique_ptr<QMimeData>()> data;
    std::function<QPoint(Shown&)> at;
    bool taken;
    SidebarDropHighlight::Kind highlight;
    std::string reported;  // "photos <id>", "urls <id>", "urls outline" or ""
  };
  auto on = [](I id) { return [id](Shown& s) { return s.center(indexOf(*s.outline, id)); }; };
  auto onHeader = [](L::SectionID id) { return [id](Shown& s) { return s.center(headerIndex(*s.outline, id)); }; };
  // The window is taller than the sample list, so a point 5 above the bottom edge lies below the
  // last row.
  auto below = [](Shown& s) { return QPoint(40, s.view()->viewport()->height() - 5); };
  using K = SidebarDropHighlight::Kind;
  // Photos of the outline's own project come before files carried with them, which is why grid
  // photos on a header are refused although they have files. Another project's photos, or an empty
  // list of ids, fall back to the files. Ids of this project that are empty and come without files
  // still light up the row while hovering, but the drop is refused.
  const std::vector<Case> cases{
      {"photos on Starred", [&] { return photos(project, {1}, false); }, on(kStarred), true, K::onRow, "photos starred"},
      {"photos on a folder", [&] { return photos(project, {1}, false); }, on(kFolders), false, K::none, ""},
      {"photos between rows", [&] { return photos(project, {1}, false); },
       [](Shown& s) { return topEdge(s, indexOf(*s.outline, kRejected)); }, false, K::none, ""},
      {"another project's photos", [&] { return photos(other, {1}, false); }, on(kStarred), false, K::none, ""},
      {"another project's photos with files, on a group", [&] { return photos(other, {1}, true); },
       on(I::group(7)), true, K::onRow, "urls group"},
      {"grid photos with files, on a group", [&] { return photos(project, {1}, true); }, on(I::group(7)), true,
       K::onRow, "photos group"},
      {"files on Starred", [] { return files(); }, on(kStarred), false, K::none, ""},
      {"files on a header", [] { return files(); }, onHeader(L::SectionID::sources), true, K::outline, "urls outline"},
      {"files below the rows", [] { return files(); }, below, true, K::outline, "urls outline"},
      {"grid photos on a header", [&] { return photos(project, {1}, true); }, onHeader(L::SectionID::sources), false,
       K::none, ""},
      {"no photo ids, with files, on All", [&] { return photos(project, {}, true); }, on(I::allPhotos()), true,
       K::onRow, "urls allPhotos"},
      {"no photo ids, no files, on All", [&] { return photos(project, {}, false); }, on(I::allPhotos()), false,
       K::onRow, ""},
  };
  for (const Case& c : cases) {
    Shown shown;
    // Must be set before the drag enters, since it decides whether the dragged photos count as the
    // outline's own.
    shown.outline->projectUUID = project;
    std::string reported;
    shown.outline->onDropPhotoItems = [&](const std::optional<I>& id, const DraggedProjectItems& items) {
      EXPECT_EQ(items.projectUUID, project) << c.what;
      // Cuts the kind out of the encoded id. For {"group":{"_0":7}} it starts at character 2,
      // finds the next quote at 7 and takes the 5 characters between, "group".
      reported = "photos " + (id ? encodeJSON(*id).substr(2, encodeJSON(*id).find('"', 2) - 2) : "none");
    };
    shown.outline->onDropURLs = [&](const std::optional<I>& id, const std::vector<URL>& urls) {
      EXPECT_EQ(urls, std::vector<URL>{URL::fileURL("/tmp/a.jpg")}) << c.what;
      // No id means the drop was on the outline as a whole, on a header or below the rows.
      reported = "urls " + (id ? encodeJSON(*id).substr(2, encodeJSON(*id).find('"', 2) - 2) : "outline");
    };
    const auto data = c.data();
    const QPoint at = c.at(shown);
    const bool offered = hover(shown, *data, at);
    // Compared with the highlight and not with `taken`, because in the last case the hover is
    // accepted and the drop is not.
    EXPECT_EQ(offered, c.highlight != K::none) << c.what;
    EXPECT_EQ(shown.view()->dropHighlight().kind, c.highlight) << c.what;
    EXPECT_EQ(drop(shown, *data, at), c.taken) << c.what;
    // Starts out empty in each case, so a refused drop that still called one of the hooks would
    // show here.
    EXPECT_EQ(reported, c.reported) << c.what;
  }
}

}  // namespace
}  // namespace pelora
