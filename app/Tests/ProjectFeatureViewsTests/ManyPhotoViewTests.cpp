// Grid mode's view, offscreen, over a project database.
// The project fixture reaches the undo stack, whose `emit` member Qt's macro
// would rename: it comes before every Qt header.
#include "ProjectFixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>

#include <chrono>
#include <memory>

#include "EmptyStateFeatureViews/EmptyCollectionView.h"
#include "FeatureStoreQt/ViewOpacity.h"
#include "FeatureStoreQt/ViewTask.h"
#include "FiltersFeatureViews/FiltersView.h"
#include "PhotoGridFeatureViews/PhotoGridView.h"
#include "ProjectFeatureViews/Primary/ManyPhotoView.h"
#include "ProjectFeatureViews/Primary/WorkingSetView.h"
#include "TestSupport/ManualQueue.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

using namespace std::chrono_literals;

// The executable's one application object, whichever test file made it.
QApplication& application() {
  // A process can have just one application object, so one that already exists is used again.
  if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return *existing;
  // Qt keeps referring to `argc` and `argv` for as long as the application lives, hence the
  // statics.
  static int argc = 1;
  static char name[] = "ProjectFeatureViewsTests";
  static char* argv[] = {name, nullptr};
  // The platform is read when the application is constructed, so it is set before that, and a
  // value already in the environment wins.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

class ManyPhotoViewTest : public ::testing::Test {
 protected:
  ManyPhotoViewTest() : project(background.poster()) {
    application();
    const auto root = project.folder("file:///media/Disk/");
    for (int rating : {1, 3}) project.photo({project.file(root, "p.jpg")}, rating);
  }
  // The view goes first, because it was built on views of the stores and must not outlive them.
  ~ManyPhotoViewTest() override {
    view.reset();
    stores.reset();
  }

  struct Stores {
    Store<ManyFeature> many;
    Store<EmptyStateFeature> emptyState;
  };

  // `navConfig` may be a constant or a reader of a value the test changes later. Both stores get
  // the same `itemsCount`, so setting that one value reaches the grid's state and the empty view's
  // together.
  void makeView(SharedReader<NavConfig> navConfig) {
    stores = project.run([&] {
      ManyFeature::State state(1, navConfig, Shared<CanvasColor>(CanvasColor::darkGray),
                               Shared<PhotoGridColumns>(PhotoGridColumns()),
                               Shared<PhotoGridMode>(PhotoGridMode::extended), itemsCount,
                               Shared<NavSession>(NavSession()), loading);
      return std::unique_ptr<Stores>(new Stores{Store<ManyFeature>(std::move(state)),
                                                Store<EmptyStateFeature>(EmptyStateFeature::State(
                                                    itemsCount, SharedReader<std::vector<CatalogPickerSource>>::constant({})))});
    });
    view = std::make_unique<ManyPhotoView>(stores->many.view(), stores->emptyState.view());
    view->resize(400, 300);
  }

  // Runs the database's observations and the main queue until `done` holds.
  template <class F>
  bool pump(F done) {
    // The cast relies on the project's main queue being a `TestScheduler`; the loop uses the
    // result without a check.
    auto queue = project.run([] { return std::dynamic_pointer_cast<TestScheduler>(dependency<MainQueueKey>()); });
    // One round lets the database's observations run, then the main queue, then Qt's events, so a
    // change can travel from a write to the widgets. The condition is tested before waiting, so a
    // result that is already there costs no pause. With waits of 20 ms, 500 rounds come to about
    // 10 s before giving up.
    for (int round = 0; round < 500; ++round) {
      background.runAll();
      queue->advance();
      QCoreApplication::processEvents();
      if (done()) return true;
      queue->waitForPending(20ms);
    }
    return false;
  }
  std::size_t shownRows() { return project.ids("SELECT projectItemId FROM itemSet").size(); }

  // The queue is declared before the project, whose constructor takes its poster; the shared
  // values follow, as they are made inside `project.run`.
  testing::ManualQueue background;
  testing::ProjectFixture project;
  Shared<bool> loading = project.run([] { return Shared<bool>(true); });
  Shared<std::int64_t> itemsCount = project.run([] { return Shared<std::int64_t>(2); });
  std::unique_ptr<Stores> stores;
  std::unique_ptr<ManyPhotoView> view;
};

TEST_F(ManyPhotoViewTest, LoadingShowsNothingThenTheEmptyViewOverTheSameTransparentGrid) {
  // The filter is set twice: this row decides what the working set fetches, while the
  // configuration passed to `makeView` is what the views read. The photos have ratings 1 and 3, so
  // five stars matches neither.
  project.sql("UPDATE projects SET ratingFilter = '{\"exactly\":{\"_0\":5}}'");
  makeView(SharedReader<NavConfig>::constant(NavConfig{.ratingFilter = RatingFilter::exactly(Rating::five)}));
  // The pointer is kept to show later that the same grid widget is still in use and was not
  // rebuilt when the content changed.
  PhotoGridView* grid = view->gridView();
  view->show();
  EXPECT_FALSE(grid->isVisible());
  EXPECT_FALSE(view->emptyView()->isVisible());
  EXPECT_TRUE(view->workingSetView()->task()->isRunning());

  ASSERT_TRUE(pump([&] { return !loading.get(); }));
  EXPECT_EQ(view->gridView(), grid);
  EXPECT_TRUE(grid->isVisible());
  // The grid counts as visible for Qt although nothing of it can be seen, so it also has to be
  // disabled and let mouse events through to what lies beneath.
  EXPECT_TRUE(isViewTransparent(grid));
  EXPECT_FALSE(grid->isEnabled());
  EXPECT_TRUE(grid->testAttribute(Qt::WA_TransparentForMouseEvents));
  EXPECT_TRUE(view->emptyView()->isVisible());
  EXPECT_EQ(view->emptyView()->shownContent(), EmptyCollectionView::Content::nothingMatches);
  EXPECT_EQ(view->emptyView()->message(), "Nothing matches the current filters.");

  // The empty view covers the whole area; the grid ends above the bar.
  const int bar = view->filtersView()->height();
  // Without a height above 0 the geometry checks below would also hold for a missing bar.
  EXPECT_GT(bar, 0);
  EXPECT_EQ(view->emptyView()->geometry(), QRect(0, 0, 400, 300));
  EXPECT_EQ(grid->geometry(), QRect(0, 0, 400, 300 - bar));
  EXPECT_EQ(view->filtersView()->geometry(), QRect(0, 300 - bar, 400, bar));
  EXPECT_TRUE(view->filtersView()->isBarShown());
  if (auto grabs = ::pelora::testing::testGrabsDirectory())
    view->grab().save(QString::fromStdString((*grabs / "pelora-many-photo-empty.png").string()));

  // Only the stored row changes; the views' constant configuration still names five stars. The
  // grid returns because the working set has rows again.
  project.sql("UPDATE projects SET ratingFilter = NULL");
  ASSERT_TRUE(pump([&] { return !isViewTransparent(grid); }));
  EXPECT_EQ(view->gridView(), grid);
  EXPECT_TRUE(grid->isEnabled());
  EXPECT_FALSE(view->emptyView()->isVisible());
}

TEST_F(ManyPhotoViewTest, TheWorkingSetGoesOnWhileGridModeIsTransparent) {
  makeView(SharedReader<NavConfig>::constant(NavConfig()));
  view->show();
  ASSERT_TRUE(pump([&] { return !loading.get(); }));
  EXPECT_EQ(shownRows(), 2u);

  // Another mode is chosen: the primary area keeps grid mode at opacity 0.
  setViewOpacity(view.get(), false);
  EXPECT_TRUE(view->workingSetView()->task()->isRunning());
  project.sql("UPDATE projects SET ratingFilter = '{\"exactly\":{\"_0\":3}}'");
  // The table goes from two rows to one, the photo rated 3, which can only happen if the task
  // still follows the database.
  EXPECT_TRUE(pump([&] { return shownRows() == 1; }));

  // Hiding the view stops its task, unlike opacity 0, which leaves it running.
  view->hide();
  EXPECT_FALSE(view->workingSetView()->task()->isRunning());
}

TEST_F(ManyPhotoViewTest, TheEmptyViewReadsItsInputsFromTheStoredConfiguration) {
  Shared<NavConfig> navConfig = project.run([] { return Shared<NavConfig>(NavConfig()); });
  makeView(navConfig);
  using Content = EmptyCollectionView::Content;
  struct Case {
    const char* name;
    NavConfig config;
    std::int64_t photos;
    Content expected;
  };
  // The counts are set by hand and need not match the two photos stored. With a count of 0 the
  // import entry is expected even when a filter is set, but not for a chosen group, which gives
  // `noContent`. A filter that is disabled, or that lets all ratings through, does not count as
  // one: both cases expect `noContent` and not `nothingMatches`.
  const std::vector<Case> cases{
      {"no item in an empty project", NavConfig{}, 0, Content::importEntry},
      {"no item", NavConfig{}, 2, Content::noContent},
      {"filtering disabled", NavConfig{.ratingFilter = RatingFilter::atLeast(Rating::two), .isFilteringDisabled = true},
       2, Content::noContent},
      {"a group with its own group filter",
       NavConfig{.sidebarItemId = SidebarItemID::group(4), .groupFilter = std::set<std::int64_t>{4}}, 0,
       Content::noContent},
      {"unstarred", NavConfig{.sidebarItemId = SidebarItemID::allPhotos(), .ratingFilter = RatingFilter::unstarred()},
       2, Content::nothingMatches},
      {"all ratings", NavConfig{.ratingFilter = RatingFilter::all()}, 2, Content::noContent},
      {"a filter in an empty project", NavConfig{.ratingFilter = RatingFilter::exactly(Rating::one)}, 0,
       Content::importEntry},
  };
  for (const auto& c : cases) {
    navConfig.set(c.config);
    itemsCount.set(c.photos);
    // The condition holds at once, so this runs a single round, enough to deliver the new values
    // to the view.
    pump([] { return true; });
    EXPECT_EQ(view->emptyView()->shownContent(), c.expected) << c.name;
  }
  // The count is still 0 from the last case, yet the starred item gets its own text.
  navConfig.set(NavConfig{.sidebarItemId = SidebarItemID{SidebarItemID::Starred{}}});
  pump([] { return true; });
  EXPECT_EQ(view->emptyView()->title(), "No starred photos");
  EXPECT_EQ(view->emptyView()->message(), "Use stars to mark photos.");
}

}  // namespace
}  // namespace pelora
