// What the photo grid costs at 10,000 and 100,000 photos, offscreen at
// 1600 × 1000, 8 columns, extended mode, sorted by capture date and grouped
// by rating, with a render client that answers a 512-pixel image at once.
// One run prints, as counters:
//   a_ms          the anchor: SELECT projectItemId FROM itemSet ORDER BY
//                 position stepped on a bare sqlite3 connection holding the
//                 same rows;
//   b_fetched_ms  from the commit to the new working set on the main thread;
//   b_frame_ms    from the commit of a re-population with the sort inverted
//                 to the end of the first frame painted with the new order;
//   b_data_ms     ... to the end of the first frame painted with every
//                 visible cell's data (both told apart as each paint begins);
//   b_ratio       b_data_ms / a_ms (goal: at most 6);
//   c_median_ms, c_p99_ms   400 scroll frames of 1/8 viewport, each to its repaint;
//   c_ratio       c_median_ms / a_ms (goal at 100,000: at most 1);
//   c_vs_10k      c_median_ms / the 10,000-photo median of this run (goal: at
//                 most 1.5);
//   models        cell models alive after the scroll.
#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QEvent>
#include <QScrollBar>

#include "Concurrency/TaskLocal.h"
#include "Database/Connection.h"
#include "Dependencies/Dependencies.h"
#include "FeatureStore/Store.h"
#include "FeatureStoreQt/QtMainQueue.h"
#include "ImageEngine/Image.h"
#include "PhotoGridFeatureViews/Internal/CollectionViewController.h"
#include "PhotoGridFeatureViews/PhotoGridView.h"
#include "PhotoGridFixture/PhotoGridFixture.h"
#include "PhotoRenderingClient/PhotoRenderingClient.h"
#include "ProjectModel/Browsing/ProjectFilterQuery.h"
#include "ProjectModel/Samples/SampleProjects.h"
#include "ProjectModel/WorkingSet/WorkingSetItem.h"
#include "StaticImageView/Internal/PassiveDisplayImageCache.h"

namespace {

using namespace pelora;
using Seconds = std::chrono::duration<double>;
using SteadyClock = std::chrono::steady_clock;

double medianTenThousand = 0;

QApplication& application() {
  static int argc = 1;
  static char name[] = "PhotoGridBenchmarks";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication* app = [] {
    auto* made = new QApplication(argc, argv);
    installQtMainQueue();
    return made;
  }();
  return *app;
}

double ms(SteadyClock::time_point from, SteadyClock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// Runs the event loop until `done` holds; false after 60 s.
template <class F>
bool pumpUntil(F done) {
  const auto limit = SteadyClock::now() + std::chrono::seconds(60);
  while (!done()) {
    if (SteadyClock::now() > limit) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

// Notes, as each paint of the grid begins, whether it is the first to draw
// the new order, and the first to draw every visible cell's data. A paint
// that has begun ends before the event loop takes anything else, so a frame
// is over once the grid's paint count reaches its number.
class FrameWatcher : public QObject {
 public:
  FrameWatcher(CustomCollectionView* grid, std::function<bool()> showsNewOrder, std::function<bool()> showsAllData)
      : grid_(grid), showsNewOrder_(std::move(showsNewOrder)), showsAllData_(std::move(showsAllData)) {
    grid_->viewport()->installEventFilter(this);
  }
  ~FrameWatcher() override { grid_->viewport()->removeEventFilter(this); }

  bool newOrderPainted() const { return newOrderFrame_ && grid_->paintCount() >= *newOrderFrame_; }
  bool allDataPainted() const { return dataFrame_ && grid_->paintCount() >= *dataFrame_; }

  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::Paint) return false;
    const std::uint64_t number = grid_->paintCount() + 1;
    if (!newOrderFrame_ && showsNewOrder_()) newOrderFrame_ = number;
    if (newOrderFrame_ && !dataFrame_ && showsAllData_()) dataFrame_ = number;
    return false;
  }

 private:
  CustomCollectionView* grid_;
  std::function<bool()> showsNewOrder_;
  std::function<bool()> showsAllData_;
  std::optional<std::uint64_t> newOrderFrame_;
  std::optional<std::uint64_t> dataFrame_;
};

// The anchor: the working set's ids in order on a bare connection.
double bareItemSetRead(const std::vector<std::int64_t>& ids) {
  sqlite3* db = nullptr;
  sqlite3_open(":memory:", &db);
  sqlite3_exec(db, "CREATE TABLE itemSet (projectItemId INTEGER PRIMARY KEY, position INTEGER NOT NULL, groupKey TEXT);"
                   "CREATE INDEX itemSetPosition ON itemSet(position);", nullptr, nullptr, nullptr);
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO itemSet VALUES (?, ?, '3')", -1, &insert, nullptr);
  for (std::size_t i = 0; i < ids.size(); ++i) {
    sqlite3_bind_int64(insert, 1, ids[i]);
    sqlite3_bind_int64(insert, 2, static_cast<sqlite3_int64>(i));
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  std::vector<double> runs;
  for (int run = 0; run < 7; ++run) {
    const auto start = SteadyClock::now();
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db, "SELECT projectItemId FROM itemSet ORDER BY position", -1, &select, nullptr);
    std::int64_t sum = 0;
    while (sqlite3_step(select) == SQLITE_ROW) sum += sqlite3_column_int64(select, 0);
    sqlite3_finalize(select);
    benchmark::DoNotOptimize(sum);
    runs.push_back(ms(start, SteadyClock::now()));
  }
  sqlite3_close(db);
  std::sort(runs.begin(), runs.end());
  return runs[runs.size() / 2];
}

void GridOfPhotos(benchmark::State& state) {
  application();
  const std::int64_t count = state.range(0);
  std::optional<Database> database;
  auto cache = std::make_shared<PassiveDisplayImageCache>(std::int64_t{1} << 30);
  const TaskLocalContext context = withDependencies(
      [&](DependencyValues& values) {
        database.emplace(preparePreviewDatabase(
            values, [count](Connection& c) { testing::seedPhotoGridProject(c, count); }));
        values.set<PassiveDisplayImageCacheClient>(PassiveDisplayImageCacheClient::over(cache));
        PhotoRenderingClient rendering;
        rendering.fulfillForDisplay = [](double, const RenderConfig&) -> std::optional<DisplayRenderResponse> {
          return std::nullopt;
        };
        rendering.resolveForDisplay = [](double scale, const RenderConfig&) {
          return std::optional(DisplayRenderResponse{
              scale, Image::constant(PixelF{0.5f, 0.5f, 0.5f, 1})->croppedTo(Rect{0, 0, 512, 384})});
        };
        values.set<PhotoRenderingClient>(rendering);
      },
      [] { return TaskLocalContext::current(); });
  TaskLocalContext::Scope scope(context);

  ProjectFilterQuery query{.projectId = 1, .sortOrder = WorkingSetSort::originalDateTime,
                           .grouping = WorkingSetGrouping::byRating};
  database->write([&](Connection& c) { WorkingSetItem::populate(c, query); });

  Shared<CanvasColor> canvas(CanvasColor::middleGray);
  Shared<PhotoGridColumns> columns(PhotoGridColumns(8));
  Shared<PhotoGridMode> mode(PhotoGridMode::extended);
  Store<PhotoGridFeature> store(PhotoGridFeature::State(1, canvas, columns, mode));
  PhotoGridView view(store.view());
  view.resize(1600, 1000);
  view.show();
  CustomCollectionView* grid = view.controller()->collectionView();
  const auto allShownHaveData = [&] {
    if (grid->shownItemCount() == 0) return false;
    for (const std::int64_t id : grid->visibleItemIdsOnScreen()) {
      CollectionCellItem* item = grid->item(id);
      if (!item || !item->model()->resolvedPhoto.get() || !item->model()->metadataItem.get()) return false;
    }
    return true;
  };
  const auto shownCount = static_cast<std::int64_t>(
      database->read([](Connection& c) { return WorkingSetItem::inOrder(c).size(); }));
  if (!pumpUntil([&] { return grid->snapshot().itemCount() == shownCount && allShownHaveData(); })) {
    const std::string why = "the grid never showed its photos: " + std::to_string(grid->snapshot().itemCount()) +
                            " in the grid, " + std::to_string(grid->shownItemCount()) + " on screen, " +
                            std::to_string(store.state().visibleItemIds.get().size()) + " visible ids, " +
                            std::to_string(store.state().itemsData.get().items.size()) + " rows";
    state.SkipWithError(why.c_str());
    return;
  }

  for (auto _ : state) {
    // (a)
    const auto ids = database->read([](Connection& c) {
      std::vector<std::int64_t> result;
      for (const auto& item : WorkingSetItem::inOrder(c)) result.push_back(item.projectItemId);
      return result;
    });
    const double a = bareItemSetRead(ids);

    // (b)
    // The first id of the new order is read inside the write, so that the
    // benchmark's own bookkeeping stays out of the measured time.
    query.sortInvert = true;
    const std::int64_t firstId = database->write([&](Connection& c) {
      WorkingSetItem::populate(c, query);
      return c.fetchOne<std::int64_t>("SELECT projectItemId FROM itemSet ORDER BY position LIMIT 1").value_or(0);
    });
    const auto committed = SteadyClock::now();
    const auto firstShown = [&] {
      const auto& snapshot = grid->snapshot();
      return snapshot.sectionCount() > 0 && !snapshot.ids(0).empty() && snapshot.ids(0).front() == firstId;
    };
    FrameWatcher watcher(grid, firstShown, allShownHaveData);
    // Read in place: a copy of the 100,000-id value per turn of the loop
    // would load the main thread the benchmark measures.
    pumpUntil([&] {
      return store.state().workingSetItems.read(
          [&](const WorkingSetItems::Value& items) { return !items.allIds.empty() && items.allIds.front() == firstId; });
    });
    const auto fetched = SteadyClock::now();
    pumpUntil([&] { return watcher.newOrderPainted(); });
    const auto framed = SteadyClock::now();
    pumpUntil([&] { return watcher.allDataPainted(); });
    const auto withData = SteadyClock::now();

    // (c)
    std::vector<double> frames;
    const double step = grid->viewportHeight() / 8;
    for (int frame = 0; frame < 400; ++frame) {
      const auto start = SteadyClock::now();
      const std::uint64_t before = grid->paintCount();
      grid->scrollTo(grid->visibleTop() + step);
      // The frame: the scroll's repaint, as the window system asks for it.
      pumpUntil([&] { return grid->paintCount() > before; });
      frames.push_back(ms(start, SteadyClock::now()));
    }
    std::sort(frames.begin(), frames.end());
    const double median = frames[frames.size() / 2];
    const double p99 = frames[frames.size() * 99 / 100];
    if (count == 10000) medianTenThousand = median;

    state.SetIterationTime(Seconds(ms(committed, withData) / 1000).count());
    state.counters["a_ms"] = a;
    state.counters["b_fetched_ms"] = ms(committed, fetched);
    state.counters["b_frame_ms"] = ms(committed, framed);
    state.counters["b_data_ms"] = ms(committed, withData);
    state.counters["b_ratio"] = ms(committed, withData) / a;
    state.counters["c_median_ms"] = median;
    state.counters["c_p99_ms"] = p99;
    state.counters["c_ratio"] = median / a;
    if (medianTenThousand > 0) state.counters["c_vs_10k"] = median / medianTenThousand;
    state.counters["photos_shown"] = static_cast<double>(shownCount);
    state.counters["models"] = static_cast<double>(view.controller()->cellModelManager().count());
  }
}
BENCHMARK(GridOfPhotos)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace
