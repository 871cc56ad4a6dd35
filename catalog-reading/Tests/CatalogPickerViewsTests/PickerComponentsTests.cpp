/*
 * Drives the picker's widgets directly, through setters, key and mouse events and triggered
 * actions, and checks what they show against what they report through their callbacks. Values pass
 * one way at a time: a test sets a value on a widget, and a user's choice comes back through a
 * std::function that the test records. Every test calls testing::application() first, because Qt
 * needs an application object before a widget is built. Where showing a window or sending to a
 * store has to take effect, testing::settle() runs before the result is read. The last test puts
 * the pieces together in one window and saves a picture of it.
 */
#include "CatalogPickerViews/PickerComponents.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>
#include <QVBoxLayout>

#include <thread>

#include "CatalogPicker/Folder/FolderCatalogClient.h"
#include "CatalogPickerViews/DateTreeSection.h"
#include "CatalogPickerViews/ViewOptionsMenu.h"
#include "CatalogReadingStyles/CatalogPickerStyling.h"
#include "FeatureStoreQt/QtMainQueue.h"
#include "PeloraStyles/StyleEnvironment.h"
#include "UniformTypes/UTType.h"
#include "ViewTesting.h"

namespace pelora {
namespace {

TEST(PickerActionBar, CountsTheSelectionAndAddsOnlyWhenThereIsOne) {
  testing::application();
  PickerActionBar bar;
  int cancels = 0, adds = 0;
  bar.cancel = [&] { ++cancels; };
  bar.add = [&] { ++adds; };
  bar.show();
  // Qt matches a window's shortcuts only while that window is active, so the bar is activated
  // before keys are sent to it.
  QApplication::setActiveWindow(&bar);
  testing::settle();

  EXPECT_EQ(bar.badge()->text(), "0 Photos Selected");
  EXPECT_FALSE(bar.addButton()->isEnabled());
  // With nothing selected, Return must not reach add, while Escape still cancels.
  QTest::keyClick(&bar, Qt::Key_Return);
  EXPECT_EQ(adds, 0);
  QTest::keyClick(&bar, Qt::Key_Escape);
  EXPECT_EQ(cancels, 1);

  bar.setSelectionCount(1);
  EXPECT_EQ(bar.badge()->text(), "1 Photo Selected");
  bar.setSelectionCount(3);
  EXPECT_EQ(bar.badge()->text(), "3 Photos Selected");
  QTest::keyClick(&bar, Qt::Key_Return);
  // Qt has separate codes for the main Return key and the keypad's Enter. Each has to add once,
  // which brings adds to 2.
  QTest::keyClick(&bar, Qt::Key_Enter);
  EXPECT_EQ(adds, 2);
  EXPECT_EQ(cancels, 1);
}

TEST(SortMenu, AChoiceChangesOnlyItsOwnPartOfTheSort) {
  testing::application();
  SortMenu menu;
  std::vector<PhotoSort> reported;
  menu.sortChanged = [&](const PhotoSort& sort) { reported.push_back(sort); };
  menu.setSort({PhotoSort::Field::captureTime, false});
  // Entries 0 and 1 choose the field, 2 and 3 the direction: 3 stands for the false set above and
  // 2 for true. The actions are fetched once and triggered after a later setSort, so the menu has
  // to keep the same action objects.
  const auto entries = menu.entries();
  EXPECT_TRUE(entries[0]->isChecked());
  EXPECT_TRUE(entries[3]->isChecked());
  EXPECT_EQ(entries[1]->text(), "File Name");
  entries[1]->trigger();
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0], (PhotoSort{PhotoSort::Field::fileName, false}));
  // The reported sort is handed back as an owner would do it, so the next choice starts from file
  // name and false. Choosing entry 2 then changes only the direction.
  menu.setSort(reported[0]);
  entries[2]->trigger();
  EXPECT_EQ(reported.back(), (PhotoSort{PhotoSort::Field::fileName, true}));
  EXPECT_FALSE(menu.isActive());
  EXPECT_EQ(menu.toolTip(), "Sort");
}

TEST(FilterMenu, TurnsToTheAccentWhileAFilterIsOn) {
  testing::application();
  FilterMenu menu;
  // The expected colours below are read from this menu's own environment, so the styles have to be
  // set before the comparison.
  styleCatalogPicker(&menu, CatalogPickerStyles::standard());
  EXPECT_EQ(menu.toolTip(), "Filter");
  EXPECT_EQ(menu.symbolColor(), styleEnvironment(&menu).foreground(HierarchicalLevel::primary));
  menu.setActive(true);
  EXPECT_EQ(menu.symbolColor(), styleEnvironment(&menu).tint());

  RatingPicker rating(menu.content());
  std::vector<std::optional<std::int64_t>> chosen;
  rating.minimumRatingChanged = [&](std::optional<std::int64_t> value) { chosen.push_back(value); };
  // The index of an entry is its minimum rating: 0 stands for no minimum, and 1 to 5 for that many
  // stars and up.
  ASSERT_EQ(rating.entries().size(), 6u);
  EXPECT_EQ(rating.entries()[0]->text(), "Any Rating");
  EXPECT_EQ(rating.entries()[3]->text(), QString::fromUtf8("★★★ and Up"));
  EXPECT_EQ(rating.entries()[5]->text(), QString::fromUtf8("★★★★★ and Up"));
  EXPECT_TRUE(rating.entries()[0]->isChecked());
  // Setting the rating from code moves the check mark without calling minimumRatingChanged. The
  // exact list compared at the end would otherwise hold a 3 as well.
  rating.setMinimumRating(3);
  EXPECT_TRUE(rating.entries()[3]->isChecked());
  EXPECT_FALSE(rating.entries()[0]->isChecked());
  rating.entries()[2]->trigger();
  rating.entries()[0]->trigger();
  EXPECT_EQ(chosen, (std::vector<std::optional<std::int64_t>>{2, std::nullopt}));
}

TEST(PhotosHeader, ShowsASpinnerOrABarOrNeither) {
  testing::application();
  PhotosHeader header;
  header.setTitle("Card Dumps");
  header.show();
  // isVisibleTo asks whether the child would show whenever the header does, so the answer doesn't
  // depend on the window really being on screen.
  EXPECT_FALSE(header.spinner()->isVisibleTo(&header));
  EXPECT_FALSE(header.bar()->isVisibleTo(&header));
  // Zero progress is not the same as no progress: the bar appears, empty.
  header.setProgress(HeaderProgress::done(0));
  EXPECT_TRUE(header.bar()->isVisibleTo(&header));
  EXPECT_EQ(header.bar()->width(), 120);
  EXPECT_EQ(header.bar()->value(), 0);
  header.setProgress(HeaderProgress::done(0.25));
  // The bar counts in thousandths, so 0.25 becomes 250.
  EXPECT_EQ(header.bar()->value(), 250);
  header.setProgress(HeaderProgress::indeterminate());
  EXPECT_TRUE(header.spinner()->isVisibleTo(&header));
  EXPECT_FALSE(header.bar()->isVisibleTo(&header));
}

TEST(NoPhotosView, OffersClearFilterOnlyWhileFiltered) {
  testing::application();
  NoPhotosView view;
  int clears = 0;
  view.clearFilter = [&] { ++clears; };
  view.show();
  EXPECT_EQ(view.title()->text(), "No Photos");
  EXPECT_EQ(view.symbol(), "photo.on.rectangle");
  EXPECT_FALSE(view.clearFilterButton()->isVisibleTo(&view));
  view.setFiltered(true);
  EXPECT_EQ(view.title()->text(), "No Matching Photos");
  EXPECT_EQ(view.description()->text(), "The filter hides every photo here.");
  QTest::mouseClick(view.clearFilterButton(), Qt::LeftButton);
  // The second click is reported like the first. A click doesn't end the filtered state by itself;
  // that is set through setFiltered.
  QTest::mouseClick(view.clearFilterButton(), Qt::LeftButton);
  EXPECT_EQ(clears, 2);
}

// A photo type with integer identifiers held in a plain field. FolderPickerPhoto below offers id()
// as a method and uses URLs, and the same grid template takes both.
struct CatalogPhoto {
  std::int64_t id;
  std::optional<AbsoluteURL> thumbnail;
  bool isAvailable = true;
  std::string toolTip;
};

TEST(PickerPhotoGrid, ReportsTheSourcesOwnIdentifiers) {
  testing::application();
  QWidget host;
  PickerPhotoGrid<CatalogPhoto> grid(&host);
  std::vector<std::vector<std::int64_t>> reported;
  grid.selectionChanged = [&](const std::vector<std::int64_t>& ids) { reported.push_back(ids); };
  // The identifiers are neither sorted nor equal to their positions, so a mix-up between index and
  // identifier would show in the results.
  const std::vector<CatalogPhoto> photos{{41, std::nullopt, true, "a"}, {7, std::nullopt, true, "b"}, {90, std::nullopt, false, "c"}};
  host.resize(1000, 800);
  grid.widget()->resize(1000, 800);
  // 1234 belongs to no photo in the list. It must be dropped from the selection, which leaves one
  // selected item.
  grid.update(photos, {7, 1234}, {5, false}, 60, 80);
  host.show();
  testing::settle();
  EXPECT_EQ(grid.widget()->selectedIDs().size(), 1u);
  // The 60 passed to update moves the first row down, on top of the 16 the grid leaves itself.
  EXPECT_EQ(grid.widget()->itemRect(0).top(), 60 + 16);
  // This click adds photo 41 to the selection and keeps 7. The report holds the source's integers,
  // with 41 first although 7 was selected earlier.
  grid.widget()->handleClick(0, false);
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0], (std::vector<std::int64_t>{41, 7}));
}

TEST(PickerPhotoGrid, ShowsFolderPhotosByTheirFirstImage) {
  testing::application();
  const RootURL root = RootURL::fromFileSystemPath("/Volumes/Card");
  auto file = [&](const char* name, const UTType& type) {
    // fromPath gives a result that has to be dereferenced, so the names passed in must be valid
    // relative paths.
    return FolderCatalog::File{root, *RelativeURL::fromPath(name), type, 1, Date()};
  };
  // One photo made of two files, the raw one first. The closing false marks the photo as
  // unavailable.
  const std::vector<FolderPickerPhoto> photos{
      {{{{file("A.NEF", UTType::rawImage()), std::nullopt}, {file("A.JPG", UTType::jpeg()), std::nullopt}}, std::nullopt},
       false}};
  QWidget host;
  PickerPhotoGrid<FolderPickerPhoto> grid(&host);
  std::vector<std::vector<AbsoluteURL>> reported;
  grid.selectionChanged = [&](const std::vector<AbsoluteURL>& ids) { reported.push_back(ids); };
  grid.update(photos, {photos[0].id()}, {5, false}, 0, 0);
  ASSERT_EQ(grid.widget()->entries().size(), 1u);
  const PhotoGridEntry& entry = grid.widget()->entries()[0];
  // The raw file comes first in the photo, yet the JPEG supplies the thumbnail.
  EXPECT_EQ(entry.thumbnail, URL::fileURL("/Volumes/Card/A.JPG"));
  EXPECT_FALSE(entry.isAvailable);
  // The tool tip names the files in their order, one a line, and adds a last line because the
  // photo is unavailable.
  EXPECT_EQ(entry.toolTip, "A.NEF\nA.JPG\nUnavailable");
  EXPECT_EQ(grid.widget()->selectedIDs().size(), 1u);
}

TEST(ViewOptionsMenu, OffersOnlyTheStepsThatStayWithinTwoToTen) {
  testing::application();
  Store<PhotoGridOptionsFeature> store(PhotoGridOptionsFeature::State(), PhotoGridOptionsFeature{}, {}, QtMainQueue::make());
  ViewOptionsMenu menu(store.view());
  EXPECT_EQ(menu.toolTip(), "View Options");
  EXPECT_TRUE(menu.zoomIn()->isEnabled());
  menu.zoomIn()->trigger();
  testing::settle();
  EXPECT_EQ(store.state().columns.get(), 4);
  // This writes to the state without going through the menu, so refresh() is called before the
  // menu's actions are checked.
  store.state().columns.set(2);
  menu.refresh();
  // Zooming in means fewer columns, so at the lower limit of 2 only zooming out is left.
  EXPECT_FALSE(menu.zoomIn()->isEnabled());
  EXPECT_TRUE(menu.zoomOut()->isEnabled());
  // 15 lies past the upper limit of ten, so the menu offers the way back to fewer columns but not
  // to more.
  store.state().columns.set(15);
  menu.refresh();
  EXPECT_TRUE(menu.zoomIn()->isEnabled());
  EXPECT_FALSE(menu.zoomOut()->isEnabled());
  EXPECT_FALSE(menu.squarePhotoGrid()->isChecked());
  menu.squarePhotoGrid()->trigger();
  testing::settle();
  EXPECT_TRUE(store.state().isSquare.get());
  EXPECT_TRUE(menu.squarePhotoGrid()->isChecked());
  store.state().isSquare.set(false);
  menu.refresh();
  EXPECT_FALSE(menu.squarePhotoGrid()->isChecked());
  store.state().columns.set(5);
}

// Encodes the item as a string, which QVariant compares by value, so a row's tag can be checked
// against one built afresh.
QVariant tagOf(const DateTreeItem& item) { return QString::fromStdString(encodeJSON(item)); }

TEST(DateTreeSection, ListsYearsMonthsAndDaysWithTheirTagsThenNoDate) {
  testing::application();
  QStandardItemModel model;
  const auto rows = DateTreeRow::makeYearRows({{{2024, 2, 29}, 3}, {{2023, 12, 31}, 4}}, Locale::enUS());
  QStandardItem* section = DateTreeSection::append(model, rows, 2, QStringLiteral("undated"), &tagOf);
  EXPECT_EQ(section->text(), "Dates");
  EXPECT_FALSE(section->isSelectable());
  // Two years and the undated row make three. The years run upwards whatever the input order, so
  // 2024 is child 1 although it was given first.
  ASSERT_EQ(section->rowCount(), 3);
  QStandardItem* year = section->child(1);
  EXPECT_EQ(year->text(), "2024");
  EXPECT_EQ(year->data(SidebarRoles::count).toLongLong(), 3);
  EXPECT_EQ(year->data(SidebarRoles::tag), tagOf(DateTreeItem::year(2024)));
  EXPECT_EQ(year->data(SidebarRoles::symbol).toString(), "calendar");
  // The levels below a year are month and then day, and the day is a leaf.
  QStandardItem* day = year->child(0)->child(0);
  EXPECT_EQ(year->child(0)->text(), "February");
  EXPECT_EQ(day->text(), "Feb 29");
  EXPECT_EQ(day->data(SidebarRoles::tag), tagOf(DateTreeItem::day({2024, 2, 29})));
  EXPECT_FALSE(day->hasChildren());
  QStandardItem* undated = section->child(2);
  EXPECT_EQ(undated->text(), "No Date");
  EXPECT_EQ(undated->data(SidebarRoles::count).toLongLong(), 2);
  // The undated row carries the tag passed to append as it is; tagOf has no part in it.
  EXPECT_EQ(undated->data(SidebarRoles::tag), QVariant(QStringLiteral("undated")));
  EXPECT_EQ(undated->data(SidebarRoles::symbol).toString(), "calendar.badge.exclamationmark");

  QStandardItemModel withoutUndated;
  // With no rows and an undated count of 0, the section is still appended and returned, but it has
  // no "No Date" child.
  EXPECT_EQ(DateTreeSection::append(withoutUndated, {}, 0, {}, &tagOf)->rowCount(), 0);
}

// A picker screen put together from the pieces, to look at.
TEST(PickerComponents, AScreenOfThePiecesIsGrabbed) {
  testing::application();
  QSplitter screen;
  screen.resize(1100, 800);
  styleCatalogPicker(&screen, CatalogPickerStyles::standard());
  auto* tree = new QTreeView(&screen);
  auto* model = new QStandardItemModel(tree);
  const auto rows = DateTreeRow::makeYearRows({{{2024, 2, 29}, 3}, {{2024, 3, 2}, 12}, {{2023, 12, 31}, 4}}, Locale::enUS());
  tree->setModel(model);
  tree->setHeaderHidden(true);
  tree->setItemDelegate(new SidebarRowDelegate(tree));
  tree->expand(model->indexFromItem(DateTreeSection::append(*model, rows, 2, QStringLiteral("undated"), &tagOf)));
  tree->expandAll();
  auto* right = new QWidget(&screen);
  auto* column = new QVBoxLayout(right);
  column->setContentsMargins(0, 0, 0, 0);
  auto* header = new PhotosHeader(right);
  header->setTitle("Card Dumps");
  header->setProgress(HeaderProgress::done(0.4));
  auto* filter = new FilterMenu(header);
  filter->setActive(true);
  header->addMenu(filter);
  header->addMenu(new SortMenu(header));
  // Thumbnails are made up from the file name, so no image files are needed. A name of odd length
  // gives 300 by 200 and an even one a square: "xx1" is wide, "x0" is not.
  auto* grid = new PhotoGrid(right, std::make_shared<PhotoGridThumbnails>([](const URL& url) {
    QImage image(url.lastPathComponent().size() % 2 ? 300 : 200, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor::fromHsv(int(std::hash<std::string>()(url.lastPathComponent()) % 360), 140, 200));
    return image;
  }));
  std::vector<PhotoGridEntry> entries;
  // Photo 7 has no thumbnail and photo 4 is unavailable, so both looks appear in the picture. The
  // one to three x's vary the name lengths.
  for (int i = 0; i < 30; ++i)
    entries.push_back({std::to_string(i), i == 7 ? std::nullopt : std::optional<URL>(URL::fileURL("/p/" + std::string(i % 3 + 1, 'x') + std::to_string(i))),
                       i != 4, ""});
  grid->update(entries, {"1", "2"}, {5, false});
  auto* bar = new PickerActionBar(right);
  // Nothing here connects the bar to the grid, so the count is set by hand to match the two
  // identifiers selected above.
  bar->setSelectionCount(2);
  column->addWidget(header);
  column->addWidget(grid, 1);
  column->addWidget(bar);
  screen.setSizes({240, 860});
  screen.show();
  testing::settle();
  // Waits for the first cell's thumbnail only, and stops after 200 rounds without failing. Each
  // round handles events, so that a finished fetch can reach the cell, and yields to let other
  // threads run.
  for (int i = 0; i < 200 && grid->cell(0) && grid->cell(0)->isFetching(); ++i) {
    QCoreApplication::processEvents();
    std::this_thread::yield();
  }
  testing::settle();
  const std::string path = testing::saveGrab(screen, "PickerScreen");
  EXPECT_FALSE(path.empty());
}

}  // namespace
}  // namespace pelora
