// A project of 100,000 photos in the real project window: the application in
// this process, offscreen, the window at 1600 × 1000, the project as one
// import of camera JPEGs leaves it (LargeProjectFixture). Each figure runs
// from the key's delivery to what it changes:
//   run     the rating filter on (Ctrl+Alt+3) and off (the reset), the
//           Starred item (Ctrl+Alt+S) and All (Ctrl+Alt+A), a capture-day
//           filter chosen in its chip and the filters reset
//           (Ctrl+Alt+Shift+F), a day of the sidebar's dates and All again:
//           until the grid holds the new count; select all (Ctrl+A), a
//           rating on the 100,000 photos, one undo (Ctrl+Z) and its redo
//           (Ctrl+Shift+Z): until stored (every selected row, every
//           rating), and until the photos on screen show it, the selection
//           also until the toolbar's summary counts it ("94910 selected");
//           Select None (Ctrl+Shift+A) until stored. Each step at the top of
//           the grid, after scrolling to its end and back, and once more;
//           medians. Also the longest job the main thread ran during the
//           steps (an event's handling, or a key's), the most threads the
//           process held meanwhile, and the threads and memory of the idle
//           window.
//   The sequence runs in two sittings: "run-making" in a fresh home, while
//   the proxy regenerator makes the proxies of every photo, and "run" in a
//   home that holds them all. That home is made by a sitting "warm" before
//   it, which opens the project and waits, without the load, until the
//   regenerator's run over every photo has ended (some minutes the first
//   time); the home is kept between runs, as the photos are, and a later
//   "warm" only makes what it lacks. In "run" the regenerator goes over
//   every photo again and finds its proxies on disk, as on every opening of
//   a project whose proxies are made.
//   reopen  the project (as in every sitting) as a window that selected all
//           its photos leaves it:
//           the first click on a photo, Ctrl+A and Ctrl+Shift+A, each until
//           stored.
//   quit    Ctrl+Q at idle, right after the rating filter's key and right
//           after the rating key: from the key to the end of the process;
//           at idle also with the proxies made, as in "run".
// The anchor, measured in the same run: one read of the 100,000 photos' ids
// in their order through SQLite, the least any full look at the project
// costs. Each sitting runs in a child process of its own, since a process
// holds one application.
//
// With --loaded (or --loaded=N) a load of its own runs beside each sitting
// but "warm", as another program exporting on a photographer's machine: a
// busy loop on every core the bench may use but one (or N of them), in
// processes of their own at the sitting's priority; the anchor is then
// measured under it.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QMainWindow>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BenchSupport/Sitting.h"
#include "Database/Connection.h"
#include "Database/Database.h"
#include "EndToEndSupport.h"
#include "FiltersFeature/FiltersFeature.h"
#include "FiltersFeature/MetadataFilterFeature.h"
#include "JourneySitting.h"
#include "LargeProjectFixture/LargeProjectFixture.h"
#include "LargeProjectWindowPaths.h"
#include "Logging/Logger.h"
#include "PhotoGridFeatureViews/Internal/CollectionCellWidget.h"
#include "PhotoGridFeatureViews/Internal/CustomCollectionView.h"
#include "ProjectApp/AppDelegate.h"
#include "ProjectApp/AppDocumentController.h"
#include "ProjectApp/Application.h"
#include "ProjectFeature/Primary/ManyFeature.h"
#include "ProjectFeature/Primary/PrimaryFeature.h"
#include "ProjectFeature/ProjectFeature.h"
#include "ProjectFeatureViews/ProjectView.h"
#include "ProjectModel/Browsing/SidebarItemID.h"
#include "SidebarFeature/SidebarFeature.h"
#include "Concurrency/TaskPool.h"
#include "Concurrency/Threads.h"
#include "ProjectStorageFeature/ProjectStorageFeature.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace endtoend;
using namespace journey;
using Clock = std::chrono::steady_clock;

constexpr const char* kSitting = "PELORA_LARGE_WINDOW_SITTING";
constexpr const char* kPackage = "PELORA_LARGE_WINDOW_PACKAGE";
constexpr const char* kQuitStamp = "PELORA_LARGE_WINDOW_QUIT_STAMP";
// A home kept from one sitting to the next; a fresh one when unset.
constexpr const char* kHome = "PELORA_LARGE_WINDOW_HOME";
constexpr std::int64_t kPhotos = 100000;
// What "All" shows: every photo but the rejected ones (read on opening).
std::int64_t shownByAll = 0;

FILE* figuresOut = stdout;

double msBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

struct Figures {
  std::vector<double> values;
  void add(double v) { values.push_back(v); }
  double median() const {
    if (values.empty()) return NAN;
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    return sorted[(sorted.size() - 1) / 2];
  }
  double max() const { return values.empty() ? NAN : *std::max_element(values.begin(), values.end()); }
};

double anchorMs = NAN;

void report(const char* what, const Figures& figures, double goalMs) {
  const bool met = figures.values.size() > 0 && figures.median() <= goalMs;
  std::fprintf(figuresOut, "  %-34s median %8.1f ms  max %8.1f ms  (n %zu)  %5.1f x anchor  goal <= %.0f ms: %s\n", what,
               figures.median(), figures.max(), figures.values.size(), figures.median() / anchorMs, goalMs,
               met ? "met" : "NOT MET");
  std::fflush(figuresOut);
}

bool fail(const char* what) {
  std::fprintf(figuresOut, "  the sitting failed: %s\n", what);
  std::fflush(figuresOut);
  return false;
}

std::int64_t threadCount();

// What the main thread did while the steps ran: its longest job (one turn of
// the event loop, or a key's delivery) and the step it fell in, and the most
// threads the process held.
struct MainThreadWatch {
  bool recording = false;
  double longestMs = 0;
  std::string longestStep;
  std::string step;
  std::int64_t mostThreads = 0;
  Clock::time_point lastThreadSample;

  void job(double ms) {
    if (!recording || ms <= longestMs) return;
    longestMs = ms;
    longestStep = step;
  }
  TaskPool::Statistics poolAtMost;
  void sampleThreads() {
    if (!recording || Clock::now() - lastThreadSample < std::chrono::milliseconds(100)) return;
    lastThreadSample = Clock::now();
    const std::int64_t now = threadCount();
    if (now <= mostThreads) return;
    mostThreads = now;
    poolAtMost = TaskPool::shared().statistics();
  }
};
MainThreadWatch watch;

// Runs the event loop until `done` or the limit; answers the time it took,
// none at the limit.
std::optional<double> until(Clock::time_point from, const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  while (!done()) {
    if (Clock::now() > end) return std::nullopt;
    const auto turn = Clock::now();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    watch.job(msBetween(turn, Clock::now()));
    watch.sampleThreads();
  }
  return msBetween(from, Clock::now());
}

// Runs a key's delivery on the main thread as one job of the watch.
void deliver(const std::function<void()>& act) {
  const auto start = Clock::now();
  act();
  watch.job(msBetween(start, Clock::now()));
}

void idle(std::chrono::milliseconds span) {
  until(Clock::now(), [] { return false; }, span);
}

std::int64_t countOf(const Database& project, const std::string& sql) {
  return project.read([&](Connection& c) { return c.fetchOne<std::int64_t>(sql).value_or(-1); });
}

// The threads of this process.
std::int64_t threadCount() {
  std::int64_t n = 0;
  std::error_code error;
  for (auto it = fs::directory_iterator("/proc/self/task", error); !error && it != fs::directory_iterator(); ++it) ++n;
  return n;
}

std::int64_t residentMB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atoll(line.c_str() + 6) / 1024;
  return -1;
}

// The window as a sitting sees it.
struct Window {
  std::shared_ptr<ProjectDocument> document;
  QMainWindow* window = nullptr;
  CustomCollectionView* grid = nullptr;
  QWidget* summary = nullptr;

  std::int64_t gridCount() const { return grid ? grid->snapshot().itemCount() : -1; }
  QString summaryText() const { return summary ? summary->accessibleName() : QString(); }
  void press(int key, Qt::KeyboardModifiers modifiers = {}) const {
    window->activateWindow();
    journey::press(window, key, modifiers);
  }
  void scrollToEndAndBack() const {
    grid->scrollTo(grid->maxOffset());
    idle(300ms);
    grid->scrollTo(grid->minOffset());
    idle(300ms);
  }
  void send(ProjectFeature::Action action) const {
    document->store().send(ProjectStorageFeature::project{
        ConfiguredProject::editor{PresentationAction<ProjectFeature::Action>::presented(std::move(action))}});
  }
  // As a click on the item in the sidebar's outline sends it.
  void chooseSidebarItem(SidebarItemID item) const {
    send(ProjectFeature::sidebar{SidebarFeature::Action{SidebarFeature::listSelectionChanged{std::move(item)}}});
  }
  void chooseCaptureDay(std::optional<ImportItemFactsCaptureDay> day) const {
    using Chip = MetadataFilterFeature::CaptureDateChip;
    std::set<ImportItemFactsCaptureDay> days;
    if (day) days.insert(*day);
    send(ProjectFeature::primary{PrimaryFeature::manyPhoto{ManyFeature::Action{ManyFeature::filters{
        FiltersFeature::Action{FiltersFeature::metadata{MetadataFilterFeature::Action{
            MetadataFilterFeature::captureDate{Chip::Action{Chip::selectionChanged{std::move(days)}}}}}}}}}});
  }
};

// Opens the package given in the environment and waits for its grid.
bool openWindow(Window& out, const fs::path& package) {
  auto* controller = dynamic_cast<AppDocumentController*>(DocumentController::shared());
  if (!controller) return fail("no document controller");
  if (!eventually([&] { return controller->documents().size() == 1; }, 120s)) return fail("the project did not open");
  out.document = onlyDocument(*controller);
  if (!out.document) return fail("no document");
  if (!eventually([&] { return out.document->store().state().preparedStorage.has_value(); }, 120s))
    return fail("storage not prepared");
  out.window = qobject_cast<QMainWindow*>(out.document->windowControllers().front()->window());
  {
    const Database project = Database::openSingle((package / "Project.sqlite").string());
    shownByAll = countOf(project, "SELECT count(*) FROM projectItems WHERE rating >= 0");
  }
  if (!out.window || !eventually([&] { return out.window->isVisible() && out.window->findChild<ProjectView*>(); }, 60s))
    return fail("no project window");
  out.window->resize(1600, 1000);
  out.window->activateWindow();
  eventually([&] { return QApplication::activeWindow() == out.window; }, 5s);
  if (!eventually(
          [&] {
            for (auto* area : out.window->findChildren<QAbstractScrollArea*>())
              if (auto* view = dynamic_cast<CustomCollectionView*>(area); view && view->isVisible()) out.grid = view;
            return out.grid && out.grid->snapshot().itemCount() == shownByAll;
          },
          120s))
    return fail("the grid did not show the photos of All");
  for (QWidget* w : out.window->findChildren<QWidget*>("summaryText"))
    if (w->isVisible()) out.summary = w;
  (void)package;
  return true;
}

// The ids of the photos whose cells are on screen.
std::vector<std::int64_t> onScreen(const Window& w) { return w.grid->visibleItemIdsOnScreen(); }

// The files below `folder` (the proxies of a home, mostly).
std::int64_t filesBelow(const fs::path& folder) {
  std::int64_t n = 0;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error))
    if (it->is_regular_file(error)) ++n;
  return n;
}
fs::path sittingHome;

// The ids and ratings of the photos on screen, as their cells show them.
std::map<std::int64_t, std::int64_t> shownRatings(const Window& w) {
  std::map<std::int64_t, std::int64_t> shown;
  for (const std::int64_t id : onScreen(w)) {
    CollectionCellItem* item = w.grid->item(id);
    if (!item) return {};
    const auto& metadata = item->model()->metadataItem.get();
    if (!metadata) return {};
    shown[id] = rawValue(metadata->rating);
  }
  return shown;
}

// Runs the event loop until the proxy regenerator says its run ended, at
// most `limit`; answers whether it went over every photo (false also when
// it failed). Two captures of the log take turns, so that none holds more
// than a few seconds of the proxies' messages and the last one is seen.
bool untilRegenerated(std::chrono::minutes limit) {
  const auto end = Clock::now() + limit;
  auto older = std::make_unique<LogCapture>();
  for (;;) {
    idle(2s);
    auto newer = std::make_unique<LogCapture>();
    for (const auto& message : older->messages("PhotoEditor", "ProxyRegenerator")) {
      if (message.rfind("Proxy regeneration covered", 0) == 0) return true;
      if (message.rfind("Proxy regeneration failed:", 0) == 0) return false;
    }
    older = std::move(newer);
    if (Clock::now() > end) return false;
  }
}

bool runSitting(Window& w, const Database& project) {
  // Settled: nothing left of the opening.
  idle(5s);
  const std::int64_t proxiesBefore = filesBelow(sittingHome);
  std::fprintf(figuresOut, "  idle window: %lld threads, %lld MB resident, %lld files in the home\n",
               static_cast<long long>(threadCount()), static_cast<long long>(residentMB()),
               static_cast<long long>(proxiesBefore));
  std::fflush(figuresOut);

  Figures filterOn, filterOff, starred, all, dayOn, dayOff, sidebarDay, sidebarAll, selectAll, selectAllShown,
      ratingStored, ratingShown, undoStored, undoShown, redoStored, redoShown, selectNone;
  watch.recording = true;
  // A step: the key, then until the grid holds a count other than `before`
  // (or exactly `expected`).
  auto step = [&](const char* name, Figures& figures, const std::function<void()> act,
                  std::optional<std::int64_t> expected) {
    watch.step = name;
    const std::int64_t before = w.gridCount();
    const auto start = Clock::now();
    deliver(act);
    auto ms = until(start, [&] {
      const std::int64_t now = w.gridCount();
      // The summary counts the selection while there is one, and a filter
      // may leave the same photos selected: the grid's count tells.
      return expected ? now == *expected : now != before;
    }, 90s);
    if (ms) figures.add(*ms);
    else std::fprintf(figuresOut, "    a step did not land within 90 s (grid %lld, summary \"%s\")\n",
                      static_cast<long long>(w.gridCount()), w.summaryText().toStdString().c_str());
    std::fflush(figuresOut);
    watch.step = "between the steps";
    idle(400ms);
  };
  const Qt::KeyboardModifiers ctrlAlt = Qt::ControlModifier | Qt::AltModifier;
  const auto day = SidebarItemID::captureDate(CaptureDatePeriod::day(2024, 1, 1));
  for (int round = 0; round < 3; ++round) {
    if (round == 1) w.scrollToEndAndBack();
    step("rating filter on", filterOn, [&] { w.press(Qt::Key_3, ctrlAlt); }, std::nullopt);
    // Ctrl+Alt+0 would filter the photos without stars: the filter goes by
    // the reset.
    step("rating filter off", filterOff, [&] { w.press(Qt::Key_F, ctrlAlt | Qt::ShiftModifier); }, shownByAll);
    if (round == 1) w.scrollToEndAndBack();
    step("Starred", starred, [&] { w.press(Qt::Key_S, ctrlAlt); }, std::nullopt);
    step("All", all, [&] { w.press(Qt::Key_A, ctrlAlt); }, shownByAll);
    if (round == 1) w.scrollToEndAndBack();
    step("a capture day's filter", dayOn, [&] { w.chooseCaptureDay(ImportItemFactsCaptureDay{2024, 1, 1}); },
         std::nullopt);
    step("filters reset", dayOff, [&] { w.press(Qt::Key_F, ctrlAlt | Qt::ShiftModifier); }, shownByAll);
    if (round == 1) w.scrollToEndAndBack();
    step("a sidebar day", sidebarDay, [&] { w.chooseSidebarItem(day); }, std::nullopt);
    step("All after the day", sidebarAll, [&] { w.press(Qt::Key_A, ctrlAlt); }, shownByAll);
  }
  // The ratings come after the filters: once every photo holds one, the
  // filters would show them all.
  // The keys go to the grid, as after a click among the photos: the filter
  // steps may have left the focus elsewhere (a field takes Ctrl+A itself).
  w.grid->setFocus(Qt::OtherFocusReason);
  idle(100ms);
  auto selected = [&] { return countOf(project, "SELECT count(*) FROM itemSelection"); };
  QAction* undoItem = nullptr;
  QAction* redoItem = nullptr;
  for (QAction* action : w.window->findChildren<QAction*>()) {
    if (action->objectName() == QStringLiteral("undo:")) undoItem = action;
    if (action->objectName() == QStringLiteral("redo:")) redoItem = action;
  }
  if (!undoItem || !redoItem) return fail("no Undo or Redo item");
  // What the toolbar's summary says once every photo of All is selected
  // (with a primary photo, "#k of 94910 selected").
  const QString allSelected = QString::number(shownByAll) + QStringLiteral(" selected");
  for (int round = 0; round < 3; ++round) {
    if (round == 1) w.scrollToEndAndBack();
    // Select all, stored: from no selection.
    {
      watch.step = "select none before select all";
      deliver([&] { w.press(Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier); });
      until(Clock::now(), [&] { return selected() == 0; }, 90s);
      idle(300ms);
      watch.step = "select all";
      const auto start = Clock::now();
      deliver([&] { w.press(Qt::Key_A, Qt::ControlModifier); });
      auto ms = until(start, [&] { return selected() == shownByAll; }, 90s);
      if (ms) {
        selectAll.add(*ms);
      } else {
        QWidget* focus = QApplication::focusWidget();
        std::fprintf(figuresOut, "    the focus: %s\n", focus ? focus->metaObject()->className() : "none");
        fail("select all was not stored within 90 s");
      }
      ms = until(start, [&] { return w.summaryText().endsWith(allSelected); }, 90s);
      if (ms) selectAllShown.add(*ms);
      else std::fprintf(figuresOut, "    the summary did not count the selection within 90 s: \"%s\"\n",
                        w.summaryText().toStdString().c_str());
      idle(300ms);
    }
    // The rating on all of them: stored, then shown on the cells on screen;
    // then its undo, the same way.
    {
      const int stars = 3 + (round == 1) - 2 * (round == 2);
      const std::string rated = "SELECT count(*) FROM projectItems WHERE rating = " + std::to_string(stars);
      const std::int64_t ratedBefore = countOf(project, rated);
      // Every cell on screen shows the new rating.
      const auto showsTheRating = [&] {
        const auto now = shownRatings(w);
        return !now.empty() && std::all_of(now.begin(), now.end(), [&](const auto& cell) { return cell.second == stars; });
      };
      const auto shownBefore = shownRatings(w);
      // The rating's menu item takes the key once it is enabled, as a
      // photographer sees it in the Photo menu.
      QAction* item = findMenuAction(w.window->menuBar(), QString(stars, QChar(0x2605)));
      if (!item) return fail("no menu item for the rating");
      const auto selected = Clock::now();
      if (!until(selected, [&] { return item->isEnabled(); }, 90s)) return fail("the rating's menu item stayed disabled");
      std::fprintf(figuresOut, "    the rating's menu item enabled %.1f ms after the selection was stored\n",
                   msBetween(selected, Clock::now()));
      watch.step = "the rating";
      auto start = Clock::now();
      // The item the key stands for: a digit key synthesized in this
      // process does not reach it (a real key press does).
      deliver([&] { item->trigger(); });
      auto ms = until(start, [&] { return countOf(project, rated) == shownByAll; }, 90s);
      if (ms) ratingStored.add(*ms);
      else fail("the rating was not stored within 90 s");
      auto shown = until(start, showsTheRating, 90s);
      if (shown) ratingShown.add(*shown);
      watch.step = "between the steps";
      idle(400ms);

      watch.step = "the undo";
      start = Clock::now();
      deliver([&] { undoItem->trigger(); });
      ms = until(start, [&] { return countOf(project, rated) == ratedBefore; }, 90s);
      if (ms) undoStored.add(*ms);
      else fail("the undo was not stored within 90 s");
      shown = until(start, [&] { return shownRatings(w) == shownBefore; }, 90s);
      if (shown) undoShown.add(*shown);
      watch.step = "between the steps";
      idle(400ms);

      // Its redo, once the Redo item is enabled, as the photographer sees
      // it in the Edit menu.
      if (!until(Clock::now(), [&] { return redoItem->isEnabled(); }, 90s)) return fail("the Redo item stayed disabled");
      watch.step = "the redo";
      start = Clock::now();
      deliver([&] { redoItem->trigger(); });
      ms = until(start, [&] { return countOf(project, rated) == shownByAll; }, 90s);
      if (ms) redoStored.add(*ms);
      else fail("the redo was not stored within 90 s");
      shown = until(start, showsTheRating, 90s);
      if (shown) redoShown.add(*shown);
      watch.step = "between the steps";
      idle(400ms);
    }
    // Select None, stored.
    {
      watch.step = "Select None";
      const auto start = Clock::now();
      deliver([&] { w.press(Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier); });
      auto ms = until(start, [&] { return selected() == 0; }, 90s);
      if (ms) selectNone.add(*ms);
      else fail("Select None was not stored within 90 s");
      watch.step = "between the steps";
      idle(300ms);
    }
  }
  watch.recording = false;
  const std::int64_t proxiesAfter = filesBelow(sittingHome);
  std::fprintf(figuresOut, "  counts: rating filter %lld; files in the home %lld before the steps, %lld after\n",
               static_cast<long long>(w.gridCount()), static_cast<long long>(proxiesBefore),
               static_cast<long long>(proxiesAfter));
  report("rating filter on (Ctrl+Alt+3)", filterOn, 1000);
  report("rating filter off (the reset)", filterOff, 1000);
  report("Starred (Ctrl+Alt+S)", starred, 1000);
  report("All (Ctrl+Alt+A)", all, 1000);
  report("a capture day's filter", dayOn, 1000);
  report("filters reset (Ctrl+Alt+Shift+F)", dayOff, 1000);
  report("a day of the sidebar's dates", sidebarDay, 1000);
  report("All after the day", sidebarAll, 1000);
  report("select all, stored", selectAll, 1000);
  report("select all, counted in the toolbar", selectAllShown, 1000);
  report("a rating on 100,000, stored", ratingStored, 2000);
  report("a rating on 100,000, shown", ratingShown, 3000);
  report("its undo (Ctrl+Z), stored", undoStored, 2000);
  report("its undo (Ctrl+Z), shown", undoShown, 3000);
  report("its redo (Ctrl+Shift+Z), stored", redoStored, 2000);
  report("its redo (Ctrl+Shift+Z), shown", redoShown, 3000);
  report("Select None (Ctrl+Shift+A), stored", selectNone, 1000);
  std::fprintf(figuresOut, "  longest main-thread job during the steps: %.1f ms (%s)   goal <= 100 ms: %s\n",
               watch.longestMs, watch.longestStep.c_str(), watch.longestMs <= 100 ? "met" : "NOT MET");
  const std::int64_t ceiling = static_cast<std::int64_t>(TaskPool::shared().ceiling());
  std::fprintf(figuresOut,
               "  most threads during the steps: %lld (the pool's ceiling %lld); the pool then: %zu threads, %zu idle, "
               "%zu blocked, %zu queued\n",
               static_cast<long long>(watch.mostThreads), static_cast<long long>(ceiling), watch.poolAtMost.threads,
               watch.poolAtMost.idle, watch.poolAtMost.blocked, watch.poolAtMost.queued);
  idle(2s);
  const std::int64_t idleThreads = threadCount();
  std::fprintf(figuresOut, "  idle window after the steps: %lld threads, %lld MB resident\n",
               static_cast<long long>(idleThreads), static_cast<long long>(residentMB()));
  return true;
}

bool reopenSitting(Window& w, const Database& project) {
  Figures click, selectAll, selectNone;
  for (int round = 0; round < 3; ++round) {
    // A click on a photo on screen other than the primary.
    const auto ids = onScreen(w);
    if (ids.size() < 8) return fail("too few photos on screen");
    const std::int64_t target = ids[3 + round];
    const auto frame = w.grid->frame(target);
    if (!frame) return fail("no frame for the photo");
    auto start = Clock::now();
    QTest::mouseClick(w.grid->viewport(), Qt::LeftButton, {},
                      QPoint(int(frame->midX()), int(frame->midY() - w.grid->visibleTop())));
    // Inside the selection a click moves the primary; the rest stay selected.
    auto ms = until(start, [&] { return primaryPhoto(project) == target; }, 300s);
    if (ms) click.add(*ms);
    else return fail("the click was not stored within 300 s");
    idle(300ms);
    start = Clock::now();
    w.press(Qt::Key_A, Qt::ControlModifier);
    ms = until(start, [&] { return countOf(project, "SELECT count(*) FROM itemSelection") == shownByAll; }, 120s);
    if (ms) selectAll.add(*ms);
    else return fail("Ctrl+A was not stored within 120 s");
    // Select None takes the key once the window shows a selection, as a
    // photographer sees it: its menu item is enabled.
    QAction* selectNoneItem = findMenuAction(w.window->menuBar(), "Select None");
    if (!selectNoneItem) return fail("no Select None item");
    const auto enabled = until(Clock::now(), [&] { return selectNoneItem->isEnabled(); }, 120s);
    if (!enabled) return fail("the Select None item stayed disabled");
    std::fprintf(figuresOut, "    the Select None item enabled %.1f ms after the selection was stored\n", *enabled);
    idle(300ms);
    start = Clock::now();
    w.press(Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    ms = until(start, [&] { return countOf(project, "SELECT count(*) FROM itemSelection") == 0; }, 120s);
    if (ms) selectNone.add(*ms);
    else return fail("Ctrl+Shift+A was not stored within 120 s");
    idle(300ms);
    // Back to the state the project was opened in for the next round.
    w.press(Qt::Key_A, Qt::ControlModifier);
    until(Clock::now(), [&] { return countOf(project, "SELECT count(*) FROM itemSelection") == shownByAll; }, 120s);
    idle(300ms);
  }
  report("first click, stored", click, 1000);
  report("Ctrl+A, stored", selectAll, 1000);
  report("Ctrl+Shift+A, stored", selectNone, 1000);
  return true;
}

// Presses Ctrl+Q at the sitting's point and records when, for the parent.
bool quitSitting(Window& w, const std::string& point) {
  idle(3s);
  if (point == "filter") {
    w.press(Qt::Key_3, Qt::ControlModifier | Qt::AltModifier);
  } else if (point == "rating") {
    w.press(Qt::Key_A, Qt::ControlModifier);
    w.press(Qt::Key_3);
  }
  const auto at = Clock::now().time_since_epoch();
  {
    std::ofstream stamp(std::getenv(kQuitStamp));
    stamp << std::chrono::duration_cast<std::chrono::nanoseconds>(at).count();
  }
  w.press(Qt::Key_Q, Qt::ControlModifier);
  return true;
}

bool sitting(const std::string& which, const fs::path& package) {
  LiveByDefault liveByDefault;
  PhotographerHome temporary;
  sittingHome = std::getenv(kHome) ? fs::path(std::getenv(kHome)) : temporary.path();
  setSittingHome(sittingHome);
  static char name[] = "Pelora";
  static std::string path;
  path = package.string();
  static char* argv[] = {name, path.data(), nullptr};
  const bool quits = which.rfind("quit-", 0) == 0;
  const std::string quitPoint = quits ? which.substr(5, which.find("-made") == std::string::npos ? std::string::npos
                                                                                               : which.find("-made") - 5)
                                      : std::string();
  bool ok = false;
  withDependencies([](DependencyValues& v) { v.setContext(DependencyContext::live); }, [&] {
    return runPeloraApplication(2, argv, [&](AppDelegate&) {
      ModalDriver modals;
      Window w;
      const auto opening = Clock::now();
      if (!openWindow(w, package)) {
        QApplication::quit();
        return;
      }
      std::fprintf(figuresOut, "  the grid showed its 100,000 photos %.1f s after the launch\n",
                   msBetween(opening, Clock::now()) / 1000);
      const Database project = Database::openSingle((package / "Project.sqlite").string());
      if (quits) {
        ok = quitSitting(w, quitPoint);
        return;  // the application quits by the key
      }
      if (which == "warm") {
        const std::int64_t before = filesBelow(sittingHome);
        const auto start = Clock::now();
        ok = untilRegenerated(90min);
        std::fprintf(figuresOut, "  the regenerator %s the proxies of every photo in %.0f s: %lld files in the home, %lld before\n",
                     ok ? "went over" : "had not gone over", msBetween(start, Clock::now()) / 1000,
                     static_cast<long long>(filesBelow(sittingHome)), static_cast<long long>(before));
      } else if (which == "run" || which == "run-making") {
        ok = runSitting(w, project);
      }
      else ok = reopenSitting(w, project);
      w.document.reset();
      QApplication::quit();
    });
  });
  return ok;
}

// The anchor: the 100,000 ids in their order, read once through SQLite.
double measureAnchor(const fs::path& package) {
  const Database project = Database::openSingle((package / "Project.sqlite").string());
  Figures reads;
  for (int i = 0; i < 5; ++i) {
    const auto start = Clock::now();
    project.read([](Connection& c) {
      auto statement = c.cachedStatement("SELECT id FROM projectItems ORDER BY id");
      std::int64_t sum = 0;
      while (statement->step()) sum += statement->columnInteger(0);
      return sum;
    });
    reads.add(msBetween(start, Clock::now()));
  }
  return reads.median();
}

// Runs one sitting in a child process; answers its exit status, and in
// `elapsedMs` the time from the quit stamp (when it wrote one) to its end.
int runChild(const char* self, const std::string& which, const fs::path& package, const fs::path& stamp,
             const std::optional<fs::path>& home, std::optional<double>* elapsedMs) {
  std::error_code error;
  fs::remove(stamp, error);
  std::vector<std::string> environment = {"QT_QPA_PLATFORM=offscreen", std::string(kSitting) + "=" + which,
                                          std::string(kPackage) + "=" + package.string(),
                                          std::string(kQuitStamp) + "=" + stamp.string()};
  if (home) environment.push_back(std::string(kHome) + "=" + home->string());
  const pid_t pid = bench::spawnSelf(self, bench::environmentWith(std::move(environment)));
  if (pid < 0) return -1;
  // A quit that never ends is ended after a minute.
  int status = 0;
  const auto started = Clock::now();
  std::optional<Clock::time_point> stamped;
  for (;;) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (!stamped && fs::exists(stamp, error)) {
      std::ifstream in(stamp);
      long long ns = 0;
      if (in >> ns && ns > 0) stamped = Clock::time_point(std::chrono::nanoseconds(ns));
    }
    if (stamped && Clock::now() - *stamped > 60s) {
      std::printf("  the quit had not ended after 60 s: killed\n");
      kill(pid, SIGKILL);
    }
    if (Clock::now() - started > 120min) kill(pid, SIGKILL);
    usleep(2000);
  }
  if (stamped) *elapsedMs = msBetween(*stamped, Clock::now());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Busy loops in processes of their own while it lives: the load beside a
// sitting. They end with it, or with this process.
class BusyLoops {
 public:
  explicit BusyLoops(int count) {
    for (int i = 0; i < count; ++i) {
      const pid_t pid = fork();
      if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        volatile std::uint64_t spin = 0;
        for (;;) spin = spin + 1;
      }
      if (pid > 0) pids_.push_back(pid);
    }
  }
  ~BusyLoops() {
    for (const pid_t pid : pids_) kill(pid, SIGKILL);
    for (const pid_t pid : pids_) waitpid(pid, nullptr, 0);
  }
  BusyLoops(const BusyLoops&) = delete;
  BusyLoops& operator=(const BusyLoops&) = delete;

 private:
  std::vector<pid_t> pids_;
};

std::string loadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one;
  in >> one;
  return one;
}

}  // namespace
}  // namespace pelora

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  if (const char* which = std::getenv(pelora::kSitting)) {
    pelora::testing::beginTestRunDirectory();
    std::atexit(pelora::testing::removeTestRunDirectory);
    pelora::figuresOut = pelora::bench::figuresApartFromTheLog("PELORA_LARGE_WINDOW_LOG");
    pelora::anchorMs = std::atof(std::getenv("PELORA_LARGE_WINDOW_ANCHOR") ? std::getenv("PELORA_LARGE_WINDOW_ANCHOR") : "1");
    const bool ok = pelora::sitting(which, std::getenv(pelora::kPackage));
    std::fflush(pelora::figuresOut);
    return ok ? 0 : 1;
  }
  // The photos are kept between runs (writing them takes minutes); each
  // sitting gets a fresh package. PELORA_LARGE_WINDOW_ONLY names one sitting.
  const fs::path root = fs::path(PELORA_BENCH_CACHE) / "LargeProject";
  const char* only = std::getenv("PELORA_LARGE_WINDOW_ONLY");
  int busyLoops = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--loaded") {
      busyLoops = std::max(1, pelora::usableCores() - 1);
    } else if (argument.rfind("--loaded=", 0) == 0) {
      busyLoops = std::max(1, std::atoi(argument.c_str() + 9));
    } else {
      std::printf("Usage: LargeProjectWindowBenchmarks [--loaded[=N]]\n"
                  "  --loaded     a busy loop on every usable core but one beside each sitting\n"
                  "  --loaded=N   N busy loops\n"
                  "PELORA_LARGE_WINDOW_ONLY names one sitting.\n");
      return argument == "--help" ? 0 : 2;
    }
  }
  int failures = 0;
  // "warm", "run" and "quit-idle-made" share a home that keeps its proxies,
  // from one run to the next.
  const std::vector<std::string> sittings = {"run-making", "warm",        "run",        "reopen",
                                             "quit-idle",  "quit-filter", "quit-rating", "quit-idle-made"};
  const fs::path madeHome = root / "MadeHome";
  for (const std::string& which : sittings) {
    const bool proxiesMade = which == "warm" || which == "run" || which == "quit-idle-made";
    // The made home's sittings need the proxies "warm" makes.
    if (only && which != only && !(which == "warm" && (std::string(only) == "run" || std::string(only) == "quit-idle-made")))
      continue;
    pelora::testing::LargeProjectOptions options;
    options.photos = pelora::kPhotos;
    // As the second run found it: every photo selected.
    options.allSelected = true;
    pelora::testing::LargeProject made;
    try {
      made = pelora::testing::writeLargeProject(root, "Window", options);
    } catch (const std::exception& error) {
      std::printf("the project could not be written: %s\n", error.what());
      return 1;
    }
    // "warm" only prepares the home: the load would only make it longer.
    const int loops = which == "warm" ? 0 : busyLoops;
    std::optional<pelora::BusyLoops> load;
    if (loops > 0) load.emplace(loops);
    if (std::isnan(pelora::anchorMs) || pelora::anchorMs == 0) pelora::anchorMs = pelora::measureAnchor(made.package);
    setenv("PELORA_LARGE_WINDOW_ANCHOR", std::to_string(pelora::anchorMs).c_str(), 1);
    std::printf("== %s (anchor: the 100,000 ids read once, %.1f ms; %d busy loops beside it on %d usable cores, "
                "load average %s)\n",
                which.c_str(), pelora::anchorMs, loops, pelora::usableCores(), pelora::loadAverage().c_str());
    std::fflush(stdout);
    std::optional<double> quitMs;
    if (proxiesMade) fs::create_directories(madeHome / "tmp");
    const int status = pelora::runChild("/proc/self/exe", which, made.package, root / "quit-stamp",
                                        proxiesMade ? std::optional<fs::path>(madeHome) : std::nullopt, &quitMs);
    if (which.rfind("quit-", 0) == 0) {
      const bool met = status == 0 && quitMs && *quitMs <= 2000;
      std::printf("  Ctrl+Q %s: the process ended %.1f ms after the key (status %d)  goal <= 2000 ms: %s\n",
                  which.substr(5).c_str(), quitMs ? *quitMs : NAN, status, met ? "met" : "NOT MET");
      if (!met) ++failures;
    } else if (status != 0) {
      std::printf("  the sitting failed (status %d)\n", status);
      ++failures;
    }
    std::printf("  load average at the sitting's end %s\n", pelora::loadAverage().c_str());
    std::fflush(stdout);
    std::error_code error;
    fs::remove_all(made.package, error);
  }
  return failures ? 1 : 0;
}
