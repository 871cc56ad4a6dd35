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

using F = FolderGridFeature;

const RootURL kRoot = RootURL::fromFileSystemPath("/Volumes/Card");

FolderPickerPhoto photo(const std::string& name) {
  return {{{{FolderCatalog::File{kRoot, *RelativeURL::fromPath(name), UTType::jpeg(), 1, Date()}, std::nullopt}},
           std::nullopt},
          true};
}

// The grid's reducer without its loads: what the view sends is noted.
struct Recording {
  using State = F::State;
  using Action = F::Action;
  std::shared_ptr<std::vector<Action>> sent = std::make_shared<std::vector<Action>>();
  Effect<Action> reduce(State& state, const Action& action) const {
    sent->push_back(action);
    if (std::holds_alternative<F::photosLoaded>(action) || std::holds_alternative<F::selectionChanged>(action) ||
        std::holds_alternative<F::deselectAll>(action) || std::holds_alternative<F::options>(action))
      return F{}.reduce(state, action);
    return {};
  }
};

struct GridFixture {
  QApplication& app = testing::application();
  Recording recording;
  Store<Recording> store;
  FolderGridView view;

  explicit GridFixture(F::State state)
      : store(std::move(state), recording, {}, QtMainQueue::make()), view(store.view()) {
    styleCatalogPicker(&view, CatalogPickerStyles::standard());
    view.setTitle("Card Dumps");
    view.resize(900, 600);
    view.show();
    testing::settle();
  }
};

TEST(FolderGridView, ShowsTheEmptyViewWithoutPhotosAndClearsTheFilterFromIt) {
  F::State state(kRoot);
  state.filter.minimumRating = 3;
  GridFixture f(state);
  EXPECT_FALSE(f.view.showsGrid());
  EXPECT_EQ(f.view.emptyView()->title()->text(), "No Matching Photos");
  EXPECT_TRUE(f.view.filterMenu()->isActive());
  EXPECT_TRUE(f.view.filterMenu()->rating().entries()[3]->isChecked());
  QTest::mouseClick(f.view.emptyView()->clearFilterButton(), Qt::LeftButton);
  ASSERT_FALSE(f.recording.sent->empty());
  EXPECT_EQ(f.recording.sent->back(), F::Action(F::filterChanged{FolderCatalog::Filter{}}));
}

TEST(FolderGridView, ShowsThePhotosBelowTheHeaderWithTheColumnsHeldToTwoToTen) {
  F::State state(kRoot);
  GridFixture f(state);
  f.store.send(F::photosLoaded{std::vector<FolderPickerPhoto>{photo("A.JPG"), photo("B.JPG"), photo("C.JPG")}});
  testing::settle();
  EXPECT_TRUE(f.view.showsGrid());
  EXPECT_EQ(f.view.grid()->entries().size(), 3u);
  const int header = f.view.header()->height();
  EXPECT_GT(header, 0);
  EXPECT_EQ(f.view.grid()->itemRect(0).top(), header + 16) << "the content starts below the header";

  f.store.state().options.columns.set(1);
  f.store.send(F::options{PhotoGridOptionsFeature::squarePhotoGridChanged{false}});
  testing::settle();
  EXPECT_EQ(f.view.grid()->appearance().columns, 2);
  f.store.state().options.columns.set(12);
  f.store.send(F::options{PhotoGridOptionsFeature::squarePhotoGridChanged{false}});
  testing::settle();
  EXPECT_EQ(f.view.grid()->appearance().columns, 10);
  f.store.state().options.columns.set(5);

  f.view.grid()->handleClick(1, false);
  testing::settle();
  EXPECT_EQ(f.store.state().selection.size(), 1u);
  EXPECT_EQ(f.view.grid()->selectedIDs().size(), 1u);
  f.view.sortMenu()->entries()[1]->trigger();
  EXPECT_EQ(f.recording.sent->back(), F::Action(F::sortChanged{{PhotoSort::Field::fileName, false}}));
  f.view.setProgress(HeaderProgress::done(0.25));
  testing::saveGrab(f.view, "FolderGrid");
}

}  // namespace
}  // namespace pelora
