/*
 * Runs the folder sidebar against a live store and checks both directions: a row chosen in the
 * tree must reach the store's state, and a new state must show up in the tree. Contents from
 * sampleContents go into a state, the store drives the view, and testing::settle() runs after a
 * change before the result is read. The last test puts the sidebar inside a host feature so that
 * its entire state can be swapped, and checks which rows stay open across the rebuild.
 */
#include "CatalogPickerViews/Folder/FolderSidebarView.h"

#include <gtest/gtest.h>

#include <QStandardItemModel>
#include <QTreeView>

#include "CatalogPickerViews/DateTreeSection.h"
#include "FeatureStore/Store.h"
#include "CatalogReadingStyles/CatalogPickerStyling.h"
#include "FeatureStoreQt/QtMainQueue.h"
#include "ViewTesting.h"

namespace pelora {
namespace {

using FolderItem = FolderSidebarItem;

// The folder counts 4 + 10 + 3 and the day counts 12 + 5 both give 17, the number expected on the
// root row. The ratings come from the test, because they decide whether a "Ratings" section
// appears.
FolderCatalog::Contents sampleContents(std::vector<FolderCatalog::RatingCount> ratings) {
  FolderCatalog::Contents contents;
  // "2024" and "2024/Trip 2" have no entry of their own, so their rows must be derived from the
  // longer paths. "2024/Trip" is also a plain string prefix of "2024/Trip 2", which must not make
  // it a parent.
  contents.folders = {{"", 4}, {"2024/Trip", 10}, {"2024/Trip 2/Raw", 3}};
  contents.captureDays = {{{2024, 2, 29}, 12}, {{2024, 3, 2}, 5}};
  contents.undatedPhotoCount = 0;
  contents.ratings = std::move(ratings);
  return contents;
}

// Members are built in declaration order and destroyed in reverse: the application exists before
// the widget, and the store outlives the view that is built from it.
struct Sidebar {
  QApplication& app = testing::application();
  Store<FolderSidebarFeature> store;
  FolderSidebarView view;

  explicit Sidebar(const FolderSidebarFeature::State& state) : store(state, FolderSidebarFeature{}, {}, QtMainQueue::make()), view(store.view()) {
    styleCatalogPicker(&view, CatalogPickerStyles::standard());
    view.resize(260, 520);
    view.show();
    testing::settle();
  }
  QStringList sections() const {
    QStringList titles;
    for (int i = 0; i < view.model()->rowCount(); ++i) titles << view.model()->item(i)->text();
    return titles;
  }
};

TEST(FolderSidebarView, ShowsFoldersRatingsAndDatesAndSendsTheChosenRow) {
  Sidebar s(FolderSidebarFeature::State("Card Dumps", sampleContents({{0, 2}, {3, 9}, {-1, 1}})));
  EXPECT_EQ(s.sections(), (QStringList{"Folders", "Ratings", "Dates"}));
  QStandardItem* root = s.view.row(FolderItem::all());
  ASSERT_TRUE(root);
  EXPECT_EQ(root->text(), "Card Dumps");
  EXPECT_EQ(root->data(SidebarRoles::count).toLongLong(), 17);
  EXPECT_TRUE(s.view.tree()->selectionModel()->isSelected(s.view.model()->indexFromItem(root))) << "all selected first";
  QStandardItem* trip2 = s.view.row(FolderItem::folder("2024/Trip 2"));
  ASSERT_TRUE(trip2);
  EXPECT_EQ(trip2->text(), "Trip 2");
  EXPECT_EQ(s.view.row(FolderItem::rating(3))->text(), QString::fromUtf8("★★★"));
  EXPECT_EQ(s.view.row(FolderItem::rating(-1))->text(), "Rejected");
  EXPECT_EQ(s.view.row(FolderItem::rating(0))->data(SidebarRoles::symbol).toString(), "star");
  EXPECT_FALSE(s.view.row(FolderItem::undated())) << "no undated photos";

  // Goes through the selection model, so the view has to pick the change up from there and send it
  // to the store.
  s.view.tree()->selectionModel()->setCurrentIndex(s.view.model()->indexFromItem(trip2), QItemSelectionModel::ClearAndSelect);
  testing::settle();
  EXPECT_EQ(s.store.state().selection, FolderItem::folder("2024/Trip 2"));
  EXPECT_EQ(s.store.state().scope(), FolderCatalog::Scope::folder("2024/Trip 2"));
  // clearSelection() leaves the current index where it is, so the view has to follow the selection
  // and not the current row to arrive at an empty selection.
  s.view.tree()->selectionModel()->clearSelection();
  testing::settle();
  EXPECT_FALSE(s.store.state().selection);
  testing::saveGrab(s.view, "FolderSidebar");
}

TEST(FolderSidebarView, HidesRatingsWhenOnlyUnratedPhotosOccurAndFollowsTheState) {
  Sidebar s(FolderSidebarFeature::State("Card", sampleContents({{0, 17}})));
  EXPECT_EQ(s.sections(), (QStringList{"Folders", "Dates"}));
  // The opposite direction: the action goes straight to the store, and the tree has to select the
  // matching row by itself.
  s.store.send(FolderSidebarFeature::selectionChanged{FolderItem::date(DateTreeItem::day({2024, 3, 2}))});
  testing::settle();
  QStandardItem* day = s.view.row(FolderItem::date(DateTreeItem::day({2024, 3, 2})));
  ASSERT_TRUE(day);
  EXPECT_EQ(day->text(), "Mar 2");
  EXPECT_TRUE(s.view.tree()->selectionModel()->isSelected(s.view.model()->indexFromItem(day)));
}

TEST(FolderSidebarView, ANewStateKeepsTheSectionsAndRowsTheUserOpenedOrClosed) {
  QApplication& app = testing::application();
  (void)app;
  using Host = testing::SidebarHost<FolderSidebarFeature>;
  Store<Host> store(Host::State{FolderSidebarFeature::State("Card", sampleContents({{0, 17}}))}, Host{}, {},
                    QtMainQueue::make());
  // The view sees just the `sidebar` part of the host's state, and its actions are wrapped in
  // Host::sidebar on the way back.
  FolderSidebarView view(store.view().scope(&Host::State::sidebar, &Host::sidebar::action));
  view.resize(260, 520);
  view.show();
  testing::settle();
  QTreeView& tree = *view.tree();
  // A null item counts as not open, so a row that isn't there fails an EXPECT_TRUE instead of
  // crashing the test.
  auto isOpen = [&](QStandardItem* item) { return item && tree.isExpanded(view.model()->indexFromItem(item)); };
  auto section = [&](const QString& title) -> QStandardItem* {
    for (int i = 0; i < view.model()->rowCount(); ++i)
      if (view.model()->item(i)->text() == title) return view.model()->item(i);
    return nullptr;
  };
  // A value and not an item pointer, so it can look the row up again after the model was rebuilt.
  const auto year = FolderItem::date(DateTreeItem::year(2024));
  ASSERT_TRUE(isOpen(section("Folders")) && isOpen(section("Dates")));
  EXPECT_FALSE(isOpen(view.row(FolderItem::folder("2024")))) << "a folder with subfolders starts closed";
  // The user opens the root, its 2024 folder and the year, and closes "Dates".
  tree.expand(view.model()->indexFromItem(view.row(FolderItem::all())));
  tree.expand(view.model()->indexFromItem(view.row(FolderItem::folder("2024"))));
  tree.expand(view.model()->indexFromItem(view.row(year)));
  tree.collapse(view.model()->indexFromItem(section("Dates")));

  // A sync stores a batch: new counts, and now a rating to show.
  auto contents = sampleContents({{0, 16}, {4, 1}});
  // Index 1 is "2024/Trip" in sampleContents; its count goes from 10 to 11.
  contents.folders[1].photoCount = 11;
  store.send(Host::replaced{FolderSidebarFeature::State("Card", contents)});
  testing::settle();
  // Proves that the new state has arrived. Without this, the checks on open rows below could pass
  // on the old tree.
  EXPECT_EQ(view.row(FolderItem::folder("2024/Trip"))->data(SidebarRoles::count).toLongLong(), 11) << "rebuilt";
  EXPECT_TRUE(isOpen(section("Folders")));
  EXPECT_TRUE(isOpen(section("Ratings"))) << "a section shown for the first time opens";
  EXPECT_FALSE(isOpen(section("Dates")));
  EXPECT_TRUE(isOpen(view.row(FolderItem::all())));
  EXPECT_TRUE(isOpen(view.row(FolderItem::folder("2024"))));
  EXPECT_FALSE(isOpen(view.row(FolderItem::folder("2024/Trip 2")))) << "not opened by the user";
  EXPECT_TRUE(isOpen(view.row(year)));

  // Closing "Folders" lasts too; opening "Dates" again is kept.
  tree.collapse(view.model()->indexFromItem(section("Folders")));
  // The second round reverses earlier choices, so the view must keep the latest one and not what
  // it remembered first.
  tree.expand(view.model()->indexFromItem(section("Dates")));
  tree.collapse(view.model()->indexFromItem(view.row(year)));
  contents.folders[1].photoCount = 12;
  store.send(Host::replaced{FolderSidebarFeature::State("Card", contents)});
  testing::settle();
  EXPECT_EQ(view.row(FolderItem::folder("2024/Trip"))->data(SidebarRoles::count).toLongLong(), 12);
  EXPECT_FALSE(isOpen(section("Folders")));
  EXPECT_TRUE(isOpen(section("Dates")));
  EXPECT_FALSE(isOpen(view.row(year)));
  EXPECT_TRUE(isOpen(view.row(FolderItem::folder("2024")))) << "kept inside the closed section";
}

}  // namespace
}  // namespace pelora
