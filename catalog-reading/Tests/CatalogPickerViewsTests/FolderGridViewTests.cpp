/*
 * Tests the folder grid by itself, with a recording reducer in place of the full feature. The view
 * sends actions into a store, the reducer notes each one and passes on only those that change what
 * is shown without loading, and the tests read the widgets, the state or the last noted action.
 * Photos therefore arrive only when a test sends them.
 */
#include "CatalogPickerViews/Folder/FolderGridView.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "CatalogReadingStyles/CatalogPickerStyling.h"
#include "FeatureStoreQt/QtMainQueue.h"
#include "UniformTypes/UTType.h"
#include "ViewTesting.h"

namespace pelora {
namespace {


const RootURL kGridRoot = RootURL::fromFileSystemPath("/Volumes/Card");

// Builds a photo of a single JPEG file. The name must parse as a relative path, as the result is
// dereferenced unchecked.
FolderPickerPhoto gridPhoto(const std::string& name) {
  return {{{{FolderCatalog::File{kGridRoot, *RelativeURL::fromPath(name), UTType::jpeg(), 1, Date()}, std::nullopt}},
           std::nullopt},
          true};
}

// The grid's reducer without its loads: what the view sends is noted.
struct GridRecording {
  using State = FolderGridFeature::State;
  using Action = FolderGridFeature::Action;
  // Held through a shared pointer because reduce is const yet has to append, and so that any copy
  // of the reducer writes to the same list the test reads.
  std::shared_ptr<std::vector<Action>> sent = std::make_shared<std::vector<Action>>();
  Effect<Action> reduce(State& state, const Action& action) const {
    sent->push_back(action);
    // These four go on to the real feature. Others, such as a filter or sort change, are noted and
    // end here with no effect, so the state keeps its old filter or sort.
    if (std::holds_alternative<FolderGridFeature::photosLoaded>(action) || std::holds_alternative<FolderGridFeature::selectionChanged>(action) ||
        std::holds_alternative<FolderGridFeature::deselectAll>(action) || std::holds_alternative<FolderGridFeature::options>(action))
      return FolderGridFeature{}.reduce(state, action);
    return {};
  }
};

struct GridFixture {
  QApplication& app = testing::application();
  GridRecording recording;
  Store<GridRecording> store;
  // Declared after the store because it is built from the store's view, and so destroyed before
  // it.
  FolderGridView view;

  explicit GridFixture(FolderGridFeature::State state)
      : store(std::move(state), recording, {}, QtMainQueue::make()), view(store.view()) {
    styleCatalogPicker(&view, CatalogPickerStyles::standard());
    view.setTitle("Card Dumps");
    view.resize(900, 600);
    view.show();
    testing::settle();
  }
};

TEST(FolderGridView, ShowsTheEmptyViewWithoutPhotosAndClearsTheFilterFromIt) {
  FolderGridFeature::State state(kGridRoot);
  state.filter.minimumRating = 3;
  GridFixture f(state);
  EXPECT_FALSE(f.view.showsGrid());
  EXPECT_EQ(f.view.emptyView()->title()->text(), "No Matching Photos");
  EXPECT_TRUE(f.view.filterMenu()->isActive());
  // The menu's entries are indexed by rating, so a minimum of 3 ticks entry 3.
  EXPECT_TRUE(f.view.filterMenu()->rating().entries()[3]->isChecked());
  QTest::mouseClick(f.view.emptyView()->clearFilterButton(), Qt::LeftButton);
  // Fatal, since calling back() on an empty list is undefined.
  ASSERT_FALSE(f.recording.sent->empty());
  EXPECT_EQ(f.recording.sent->back(), FolderGridFeature::Action(FolderGridFeature::filterChanged{FolderCatalog::Filter{}}));
}

TEST(FolderGridView, ShowsThePhotosBelowTheHeaderWithTheColumnsHeldToTwoToTen) {
  FolderGridFeature::State state(kGridRoot);
  GridFixture f(state);
  f.store.send(FolderGridFeature::photosLoaded{std::vector<FolderPickerPhoto>{gridPhoto("A.JPG"), gridPhoto("B.JPG"), gridPhoto("C.JPG")}});
  testing::settle();
  EXPECT_TRUE(f.view.showsGrid());
  EXPECT_EQ(f.view.grid()->entries().size(), 3u);
  const int header = f.view.header()->height();
  EXPECT_GT(header, 0);
  EXPECT_EQ(f.view.grid()->itemRect(0).top(), header + 16) << "the content starts below the header";

  // Writing to the state directly sends nothing; the harmless options action after it makes the
  // view take up the new value. The grid then shows 2 columns for 1, and 10 for 12.
  f.store.state().options.columns.set(1);
  f.store.send(FolderGridFeature::options{PhotoGridOptionsFeature::squarePhotoGridChanged{false}});
  testing::settle();
  EXPECT_EQ(f.view.grid()->appearance().columns, 2);
  f.store.state().options.columns.set(12);
  f.store.send(FolderGridFeature::options{PhotoGridOptionsFeature::squarePhotoGridChanged{false}});
  testing::settle();
  EXPECT_EQ(f.view.grid()->appearance().columns, 10);
  f.store.state().options.columns.set(5);

  f.view.grid()->handleClick(1, false);
  testing::settle();
  EXPECT_EQ(f.store.state().selection.size(), 1u);
  EXPECT_EQ(f.view.grid()->selectedIDs().size(), 1u);
  // The sort change is only noted, so the photos are not loaded again.
  f.view.sortMenu()->entries()[1]->trigger();
  EXPECT_EQ(f.recording.sent->back(), FolderGridFeature::Action(FolderGridFeature::sortChanged{{PhotoSort::Field::fileName, false}}));
  f.view.setProgress(HeaderProgress::done(0.25));
  testing::saveGrab(f.view, "FolderGrid");
}

}  // namespace
}  // namespace pelora
