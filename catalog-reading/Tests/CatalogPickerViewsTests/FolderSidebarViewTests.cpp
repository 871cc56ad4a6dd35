#include "CatalogPickerViews/Folder/FolderSidebarView.h"

#include <gtest/gtest.h>

#include <QStandardItemModel>
#include <QTreeView>

#include "CatalogPickerViews/DateTreeSection.h"
#include "CatalogReadingStyles/CatalogPickerStyling.h"
#include "FeatureStoreQt/QtMainQueue.h"
#include "ViewTesting.h"

namespace pelora {
namespace {

using FolderItem = FolderSidebarItem;

FolderCatalog::Contents sampleContents(std::vector<FolderCatalog::RatingCount> ratings) {
  FolderCatalog::Contents contents;
  contents.folders = {{"", 4}, {"2024/Trip", 10}, {"2024/Trip 2/Raw", 3}};
  contents.captureDays = {{{2024, 2, 29}, 12}, {{2024, 3, 2}, 5}};
  contents.undatedPhotoCount = 0;
  contents.ratings = std::move(ratings);
  return contents;
}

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

  s.view.tree()->selectionModel()->setCurrentIndex(s.view.model()->indexFromItem(trip2), QItemSelectionModel::ClearAndSelect);
  testing::settle();
  EXPECT_EQ(s.store.state().selection, FolderItem::folder("2024/Trip 2"));
  EXPECT_EQ(s.store.state().scope(), FolderCatalog::Scope::folder("2024/Trip 2"));
  s.view.tree()->selectionModel()->clearSelection();
  testing::settle();
  EXPECT_FALSE(s.store.state().selection);
  testing::saveGrab(s.view, "FolderSidebar");
}

TEST(FolderSidebarView, HidesRatingsWhenOnlyUnratedPhotosOccurAndFollowsTheState) {
  Sidebar s(FolderSidebarFeature::State("Card", sampleContents({{0, 17}})));
  EXPECT_EQ(s.sections(), (QStringList{"Folders", "Dates"}));
  s.store.send(FolderSidebarFeature::selectionChanged{FolderItem::date(DateTreeItem::day({2024, 3, 2}))});
  testing::settle();
  QStandardItem* day = s.view.row(FolderItem::date(DateTreeItem::day({2024, 3, 2})));
  ASSERT_TRUE(day);
  EXPECT_EQ(day->text(), "Mar 2");
  EXPECT_TRUE(s.view.tree()->selectionModel()->isSelected(s.view.model()->indexFromItem(day)));
}

}  // namespace
}  // namespace pelora
