// From the hand to the screen in develop: the real application in this
// process, offscreen, a project of real photos, the window at 1600 × 1000
// logical pixels. Each figure runs from the input event's delivery to the
// display view's first painted frame of the picture the change made (the
// view reports the generator generation it painted), and counts only
// changes whose pixels differ: after each step the engine renders the
// picture shown, and a step whose picture equals the one before it is
// reported apart and left out of the figures.
//   exposure key, contrast key   a balance step by its key (Q up and A
//               down, R up and F down, in turn);
//   drag        30 slider steps at 60 Hz by mouse events on the exposure
//               slider: new frames painted per second while dragging, the lag
//               of the settled picture's frame behind the last step, and
//               whether a frame ever showed an older picture than one
//               already painted;
//   look        every look of the project on its own, by its key in turn
//               with the base look's (Ctrl+1, Ctrl+0, Ctrl+1, Ctrl+0, ...,
//               Ctrl+2, ...): the nine with keys by theirs, each of the
//               others given the ninth key first from its row's menu; a
//               line per look, one for the base look's presses, one
//               for every look press together, and one for each look's
//               first press (the one that may wait for its table or grain);
//   next photo  Right onto the photo: its first frame, and its full one (the
//               first paint of the picture shown once nothing is drawn for
//               half a second; repaints of it do not count).
// Beside each: the engine's own re-render of the same frame (the display
// context rendering the frame's output image into a buffer of the frame's
// size) in the same run, the anchor. Medians and 95th percentiles, each
// against its goal. Photos: 6000 × 4000 and 4000 × 3000 Bayer DNGs of the
// project's writer, and a real camera JPEG of the shared fixtures when they
// are present; device pixel ratios 1 and 2. With --loaded, each sitting is
// measured again while the same process imports 3,000 photos (their proxies
// made on every core). Each sitting (photo × ratio) runs in a child process
// of its own, since a process holds one application. --help tells the
// arguments.
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QMainWindow>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "TestSupport/TestSupport.h"
#include "BenchSupport/Sitting.h"
#include "DetailEditorFeature/EditList/RowLayerViewTypes.h"
#include "DevelopLatencyPaths.h"
#include "DetailEditorFeature/ExpandableRows.h"
#include "DetailEditorFeature/LookListItemView.h"
#include "EditorControls/ResettableSliderWidget.h"
#include "EditorPanelsFeature/BalanceSlider.h"
#include "EditorPanelsFeature/Editors/BalanceEditorView.h"
#include "EndToEndSupport.h"
#include "InteractiveImageView/InteractiveImageView.h"
#include "ImportEngineFixtures/ImportEngineFixtures.h"
#include "JourneyFixtures/JourneyFixtures.h"
#include "JourneySitting.h"
#include "JourneySupport.h"
#include "PhotoEditorFeatureViews/PhotoEditorViewTypes.h"
#include "PhotoGridFeatureViews/Internal/CustomCollectionView.h"
#include "PreviewFixtureGenerator/DNGWriter.h"
#include "ProjectApp/AppDelegate.h"
#include "ProjectApp/AppDocumentController.h"
#include "ProjectApp/Application.h"
#include "ProjectFeatureViews/ProjectView.h"
#include "TiledDisplayView/DisplayImageView.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace endtoend;
using namespace journey;
using Clock = std::chrono::steady_clock;

// Where a sitting writes its figures.
FILE* figuresOut = stdout;

constexpr const char* kSittingPhoto = "PELORA_DEVELOP_LATENCY_PHOTO";
constexpr const char* kSittingLoaded = "PELORA_DEVELOP_LATENCY_LOADED";
constexpr const char* kCameraJPEG = "exifr/IMG_5910.jpg";
// Enough for the import to outlast the loaded round on 8 busy cores (a
// thousand take about a minute there, the round and the way back to develop
// two): figures taken after it ended would be quiet ones.
constexpr int kLoadPhotos = 3000;

double msBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// A Bayer DNG of the project's writer, kept in the build folder between
// runs: "24MP" (the one the RAW throughput benchmark writes) or "12MP".
fs::path cachedSittingDNG(const std::string& which) {
  const bool large = which == "24MP";
  const fs::path file = fs::path(PELORA_BENCH_CACHE) / ("DevelopLatency" + which + ".dng");
  return testing::cachedDNG(file, large ? testing::colourWavesDNG(6000, 4000) : testing::colourWavesDNG(4000, 3000));
}

std::optional<fs::path> sharedFixtures() {
  std::vector<fs::path> candidates;
  if (const char* shared = std::getenv("PELORA_SHARED_DIR")) candidates.emplace_back(fs::path(shared) / "fixtures");
  candidates.emplace_back(fs::path(PELORA_DEVELOP_LATENCY_SHARED) / "fixtures");
  for (const auto& candidate : candidates) {
    std::error_code error;
    if (fs::is_directory(candidate, error)) return candidate;
  }
  return std::nullopt;
}

struct Figures {
  std::vector<double> values;
  void add(double v) { values.push_back(v); }
  double percentile(double p) const {
    if (values.empty()) return NAN;
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t index = std::min(sorted.size() - 1, static_cast<std::size_t>(std::ceil(p * sorted.size())) - 1);
    return sorted[p <= 0.5 ? (sorted.size() - 1) / 2 : index];
  }
  double median() const { return percentile(0.5); }
  double p95() const { return percentile(0.95); }
};

void report(const char* what, const Figures& figures, const Figures& engine, const std::string& goal, bool met) {
  std::fprintf(figuresOut, "  %-30s median %7.1f ms  p95 %7.1f ms  (n %zu)  engine re-render median %6.1f ms  goal %s: %s\n", what,
              figures.median(), figures.p95(), figures.values.size(), engine.median(), goal.c_str(),
              met ? "met" : "NOT MET");
}

// Watches the display view: when each frame was painted, with the
// generation it showed, and when each generator was written.
struct DisplayWatch {
  InteractiveImageView* view;
  DisplayImageGeneratorService& service;
  struct Paint {
    Clock::time_point at;
    std::uint64_t generation;
  };
  std::vector<Paint> paints;
  // When each generator was written, and when each background generation
  // landed: the stages on the way.
  std::vector<Clock::time_point> written, generated;
  ObservationToken writes, landings;

  explicit DisplayWatch(InteractiveImageView* v) : view(v), service(*v->model()->drawer->service) {
    view->displayView()->framePainted = [this](std::uint64_t generation) {
      paints.push_back({Clock::now(), generation});
    };
    writes = service.generator.observe([this] { written.push_back(Clock::now()); });
    landings = service.asyncDidComplete.observe([this] { generated.push_back(Clock::now()); });
  }
  static std::optional<double> firstAfter(const std::vector<Clock::time_point>& times, Clock::time_point from) {
    for (auto t : times)
      if (t >= from) return msBetween(from, t);
    return std::nullopt;
  }
  ~DisplayWatch() { view->displayView()->framePainted = nullptr; }

  // Runs the event loop until `done` or the limit. The main thread sleeps
  // between events, as a window's does: polling for them would take a core
  // from the frames being timed, a quarter of the machine on four cores.
  // A timer wakes it every few milliseconds to look at the time; the frames
  // are timed by the paints themselves, not by these wakes.
  bool until(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
    const auto end = Clock::now() + limit;
    QTimer wake;
    wake.setTimerType(Qt::PreciseTimer);
    wake.start(2ms);
    while (!done()) {
      if (Clock::now() > end) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
  }
  // Runs the event loop until nothing was painted or written for `quiet`.
  void settle(std::chrono::milliseconds quiet = 500ms) {
    auto lastChange = Clock::now();
    std::size_t seenPaints = paints.size();
    std::uint64_t seenGeneration = service.generatorGeneration();
    until([&] {
      if (paints.size() != seenPaints || service.generatorGeneration() != seenGeneration) {
        seenPaints = paints.size();
        seenGeneration = service.generatorGeneration();
        lastChange = Clock::now();
      }
      return Clock::now() - lastChange > quiet && !view->model()->drawer->hasFramesInFlight();
    }, 20s);
  }
  // The first frame painted after `from` showing a generation past `before`.
  std::optional<Clock::time_point> firstPaintPast(std::uint64_t before, Clock::time_point from) const {
    for (const Paint& p : paints)
      if (p.at >= from && p.generation > before) return p.at;
    return std::nullopt;
  }
  // Waits for a frame showing a generation past `before`.
  std::optional<double> latencyPast(std::uint64_t before, Clock::time_point from) {
    until([&] { return firstPaintPast(before, from).has_value(); });
    const auto at = firstPaintPast(before, from);
    return at ? std::optional(msBetween(from, *at)) : std::nullopt;
  }
  // The engine alone: the display context renders the current output image
  // into a frame of the view's drawable size.
  // Its pixels are kept: `changed` tells whether they differ from those of
  // the render before.
  double engineRender() {
    const ImagePtr image = service.currentOutputImage.get();
    const Size size = view->displayView()->frameLayer().drawableSize;
    if (!image || size.width < 1 || size.height < 1) return NAN;
    Bitmap pixels(PixelFormat::rgba8, static_cast<int>(size.width), static_cast<int>(size.height));
    const auto start = Clock::now();
    displayImageRenderContext().render(image, {0, 0, size.width, size.height}, pixels.mutableView(),
                                       displayColorSpace());
    const double ms = msBetween(start, Clock::now());
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(pixels.data());
    std::vector<std::uint8_t> now(bytes, bytes + pixels.byteCount());
    changed = now != lastPixels;
    lastPixels = std::move(now);
    return ms;
  }
  bool changed = false;
  std::vector<std::uint8_t> lastPixels;
};

template <class T>
T* visibleChild(QWidget* root) {
  for (QWidget* child : root->findChildren<QWidget*>())
    if (auto* found = dynamic_cast<T*>(child); found && child->isVisible()) return found;
  return nullptr;
}

bool fail(const char* what) {
  std::fprintf(figuresOut, "  the sitting failed: %s\n", what);
  return false;
}

// The goals of one round of figures: on quiet cores, or while the process
// imports.
struct Goals {
  double keyMedian, keyP95, dragFPS, dragLag, nextFirst, nextFull;
};
// The drag's last frame has its goal at the median and 50 ms at the p95.
constexpr Goals quietGoals{35, 80, 30, 33, 50, 300};
constexpr double kDragLagP95 = 50;
// Under load only the p95 of keys and looks and the next photo's first
// frame have goals; the others are shown against the quiet ones.
constexpr Goals loadedGoals{NAN, 50, NAN, NAN, 150, NAN};

std::string goalText(const char* what, double value, const char* unit = " ms") {
  if (std::isnan(value)) return "";
  return std::string(what) + std::to_string(int(value)) + unit;
}

// One sitting: a photo ("24MP", "12MP" or "JPEG") in develop, its figures
// on quiet cores and, when `loaded`, again during an import of many photos.
bool sitting(const std::string& which, bool loaded) {
  const auto fixtures = sharedFixtures();
  if (!fixtures) return fail("the shared fixtures are absent (PELORA_SHARED_DIR)");
  const bool isJPEG = which == "JPEG";
  if (isJPEG && !fs::exists(*fixtures / kCameraJPEG)) {
    std::fprintf(figuresOut, "  skipped: the shared fixtures hold no %s\n", kCameraJPEG);
    return true;
  }
  const fs::path photoFile = isJPEG ? *fixtures / kCameraJPEG : cachedSittingDNG(which);
  LiveByDefault liveByDefault;
  PhotographerHome temporary;
  const fs::path home = temporary.path();
  setSittingHome(home);
  const testing::ShootFolder shoot = testing::writeShootFolder(home / "Shoots" / "Harbour", *fixtures);
  const std::string photoName = isJPEG ? std::string("DevelopLatencyCamera.jpg") : photoFile.filename().string();
  fs::copy_file(photoFile, shoot.root / photoName);
  // The photos of the import that loads the process, written before the
  // application starts so that their writing loads nothing.
  const fs::path loadFolder = home / "Shoots" / "Card";
  if (loaded) {
    testing::ImportFolderLayout layout;
    // Mostly JPEGs, which are small on disk, and a tenth of DNGs, whose
    // uncompressed mosaics are not.
    layout.dngs = kLoadPhotos / 10;
    layout.jpegs = kLoadPhotos - layout.dngs;
    layout.folders = 12;
    layout.dngWidth = 1500;
    layout.dngHeight = 1000;
    layout.jpegWidth = 2400;
    layout.jpegHeight = 1600;
    testing::writeImportFolder(loadFolder, layout);
  }
  static char name[] = "Pelora";
  static char* argv[] = {name, nullptr};
  bool ok = false;
  withDependencies([](DependencyValues& v) { v.setContext(DependencyContext::live); }, [&] {
    return runPeloraApplication(1, argv, [&](AppDelegate&) {
      struct QuitAtEnd {
        ~QuitAtEnd() { QApplication::quit(); }
      } quitAtEnd;
      ok = [&] {
        ModalDriver modals;
        auto* controller = dynamic_cast<AppDocumentController*>(DocumentController::shared());
        if (!eventually([] { return appStore().state().defaultProjectConfiguration.value().has_value(); }))
          return fail("no default project configuration");
        if (!sendApplicationAction("newDocument:")) return fail("no new document");
        auto document = onlyDocument(*controller);
        if (!document) return fail("no document");
        const fs::path projectFolder = document->fileURL()->fileSystemPath();
        if (!eventually([&] { return document->store().state().preparedStorage.has_value(); }))
          return fail("storage not prepared");
        auto* window = qobject_cast<QMainWindow*>(document->windowControllers().front()->window());
        if (!eventually([&] { return window->isVisible() && window->findChild<ProjectView*>(); }))
          return fail("no project window");
        window->resize(1600, 1000);
        const Database project = Database::openSingle((packageOf(projectFolder) / "Project.sqlite").string());
        modals.choose(shoot.root);
        if (!chooseMenuItem(window->menuBar(), "Add Images from Files\u2026")) return fail("no import item");
        if (!eventually(
                [&] { return count(project, "SELECT count(*) FROM imports WHERE status IN ('completed', 'failed')") == 1; },
                120s))
          return fail("the import did not finish");
        // Its photos' processing (proxies, thumbnails) goes on after the
        // import finishes; the quiet figures wait for it, or they would
        // share the cores with the decoding of the shoot's RAW files.
        if (!eventually(
                [&] {
                  return count(project, "SELECT count(*) FROM importItems WHERE status IN ('notStarted', 'processing')") == 0;
                },
                300s))
          return fail("the import's photos were not processed");
        const auto photos = photosByName(project);
        const std::int64_t photo = photos.at(photoName);
        window->activateWindow();
        eventually([&] { return QApplication::activeWindow() == window; }, 5s);
        // Opens the sitting's photo in develop from the grid on screen, as a
        // photographer would: a click on it, then Return. Answers its display.
        PhotoEditorDevelopView* develop = nullptr;
        const auto openInDevelop = [&]() -> InteractiveImageView* {
          const auto failed = [](const char* what) -> InteractiveImageView* {
            fail(what);
            return nullptr;
          };
          CustomCollectionView* grid = nullptr;
          if (!eventually(
                  [&] {
                    for (auto* area : window->findChildren<QAbstractScrollArea*>())
                      if (auto* view = dynamic_cast<CustomCollectionView*>(area); view && view->isVisible()) grid = view;
                    return grid && grid->frame(photo);
                  },
                  20s)) {
            std::fprintf(figuresOut, "  the grid: %s, %lld photos\n", grid ? "shown" : "none",
                         grid ? static_cast<long long>(grid->snapshot().itemCount()) : -1LL);
            return failed("the photo is not in the grid");
          }
          const auto frame = grid->frame(photo);
          QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                            QPoint(int(frame->midX()), int(frame->midY() - grid->visibleTop())));
          if (!eventually([&] { return selectedPhotos(project) == std::set<std::int64_t>{photo}; }, 5s))
            return failed("the photo was not selected");
          press(window, Qt::Key_Return);
          if (!eventually(
                  [&] {
                    develop = visibleChild<PhotoEditorDevelopView>(window);
                    return develop && !develop->isLoading() && develop->editorView();
                  },
                  30s))
            return failed("develop did not open");
          InteractiveImageView* view = nullptr;
          if (!eventually(
                  [&] {
                    view = nullptr;
                    for (QWidget* c : window->findChildren<QWidget*>())
                      if (auto* f = dynamic_cast<InteractiveImageView*>(c); f && c->isVisible() && c->width() > 300) view = f;
                    return view && view->model()->didRenderToView();
                  },
                  30s))
            return failed("the photo was not shown");
          return view;
        };
        InteractiveImageView* view = openInDevelop();
        if (!view) return false;
        DisplayWatch watch(view);
        watch.settle(1s);
        watch.engineRender();
        const Size drawable = view->displayView()->frameLayer().drawableSize;
        std::fprintf(figuresOut, "%s in develop, display %.0f x %.0f device pixels (ratio %.0f)\n", photoName.c_str(),
                     drawable.width, drawable.height, view->displayView()->devicePixelRatioF());

        // One round of every figure against `goals`.
        const auto round = [&](const Goals& goals) -> bool {
          const auto keyGoal = goalText("median <= ", goals.keyMedian) +
                               (std::isnan(goals.keyMedian) ? "" : ", ") + goalText("p95 <= ", goals.keyP95);
          const auto keysMet = [&](const Figures& f) {
            return (std::isnan(goals.keyMedian) || f.median() <= goals.keyMedian) && f.p95() <= goals.keyP95;
          };
          // A change by one key press, timed only when its picture differs
          // from the one before.
          struct Timed {
            Figures latency, engine, written, generated, handled;
            int unchanged = 0;
            // The slowest counted press, step by step (NaN: not seen).
            double slowest = -1, slowestHandled = NAN, slowestWritten = NAN;
          };
          const auto timeKey = [&](Timed& t, int key, Qt::KeyboardModifiers modifiers, bool profiled = false) {
            // With PELORA_PERF_CTL and PELORA_PERF_ACK naming the control
            // and acknowledgement fifos of `perf record --control`, a look's
            // first presses are recorded and nothing else.
            static FILE* perfControl =
                std::getenv("PELORA_PERF_CTL") ? std::fopen(std::getenv("PELORA_PERF_CTL"), "w") : nullptr;
            static FILE* perfAck =
                std::getenv("PELORA_PERF_ACK") ? std::fopen(std::getenv("PELORA_PERF_ACK"), "r") : nullptr;
            const auto perf = [&](const char* what) {
              if (!profiled || !perfControl) return;
              std::fputs(what, perfControl);
              std::fflush(perfControl);
              char ack[16];
              if (perfAck) std::fgets(ack, sizeof ack, perfAck);
            };
            perf("enable\n");
            const std::uint64_t before = watch.service.generatorGeneration();
            const auto start = Clock::now();
            press(window, key, modifiers);
            const double handled = msBetween(start, Clock::now());
            const auto ms = watch.latencyPast(before, start);
            perf("disable\n");
            watch.settle();
            const double engine = watch.engineRender();
            if (!watch.changed) {
              ++t.unchanged;
              return;
            }
            if (ms) t.latency.add(*ms);
            t.engine.add(engine);
            t.handled.add(handled);
            const auto w = DisplayWatch::firstAfter(watch.written, start);
            if (w) t.written.add(*w);
            if (ms && *ms > t.slowest) {
              t.slowest = *ms;
              t.slowestHandled = handled;
              t.slowestWritten = w ? *w : NAN;
            }
            if (auto g = DisplayWatch::firstAfter(watch.generated, start)) t.generated.add(*g);
          };
          const auto unchangedNote = [&](const char* what, int unchanged) {
            if (unchanged) std::fprintf(figuresOut, "  %-22s %d presses changed no pixel and are not counted\n", what, unchanged);
          };

          // (a) Balance keys: exposure (Q, A) and contrast (R, F).
          Timed exposure, contrast;
          for (int i = 0; i < 12; ++i) timeKey(exposure, i % 2 ? Qt::Key_A : Qt::Key_Q, {});
          for (int i = 0; i < 12; ++i) timeKey(contrast, i % 2 ? Qt::Key_F : Qt::Key_R, {});
          report("exposure key", exposure.latency, exposure.engine, keyGoal, keysMet(exposure.latency));
          unchangedNote("exposure key", exposure.unchanged);
          report("contrast key", contrast.latency, contrast.engine, keyGoal, keysMet(contrast.latency));
          unchangedNote("contrast key", contrast.unchanged);
          // The image is made in the background only when the render
          // service holds nothing for the new picture yet.
          const std::string background =
              exposure.generated.values.empty()
                  ? std::string("none in the background")
                  : "its image in the background " + std::to_string(int(std::lround(exposure.generated.median()))) + " ms";
          std::fprintf(figuresOut, "  %-22s medians: key handled %.1f ms, new picture's generator %.1f ms, %s, painted %.1f ms\n",
                       "  on the way", exposure.handled.median(), exposure.written.median(), background.c_str(),
                       exposure.latency.median());

          // (b) A 30-step drag of the exposure slider at 60 Hz.
          // Found again in each round: every next photo builds a new
          // develop view, and the one found before is gone.
          const auto developNow = [&] { return develop = visibleChild<PhotoEditorDevelopView>(window); };
          BalanceLayerView* balanceRow = nullptr;
          if (!eventually([&] { return developNow() && (balanceRow = visibleChild<BalanceLayerView>(develop)) != nullptr; },
                          10s))
            return fail("no balance row");
          if (!balanceRow->row()->isExpanded())
            QTest::mouseClick(balanceRow->row()->header(), Qt::LeftButton, {},
                              QPoint(20, balanceRow->row()->header()->height() / 2));
          BalanceEditorView* balanceEditor = nullptr;
          if (!eventually(
                  [&] { return developNow() && (balanceEditor = visibleChild<BalanceEditorView>(develop)) != nullptr; },
                  10s))
            return fail("the balance row did not open");
          ResettableSliderWidget* slider = nullptr;
          if (!eventually(
                  [&] {
                    slider = visibleChild<ResettableSliderWidget>(balanceEditor->slider(BalanceID::exposure));
                    return slider && slider->width() > 60;
                  },
                  5s))
            return fail("no exposure slider");
          watch.settle();
          Figures fps, lag, dragEngine;
          bool ordered = true;
          for (int drag = 0; drag < 3; ++drag) {
            const int y = slider->height() / 2;
            const int from = slider->width() / 3, to = slider->width() * 2 / 3;
            const int direction = drag % 2 ? -1 : 1;
            const std::size_t paintsBefore = watch.paints.size();
            QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(direction > 0 ? from : to, y));
            const auto start = Clock::now();
            Clock::time_point lastStep = start;
            for (int step = 1; step <= 30; ++step) {
              const auto due = start + std::chrono::microseconds(16667 * step);
              watch.until([&] { return Clock::now() >= due; });
              const int x = direction > 0 ? from + (to - from) * step / 30 : to - (to - from) * step / 30;
              lastStep = Clock::now();
              QTest::mouseMove(slider, QPoint(x, y));
            }
            QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(direction > 0 ? to : from, y));
            watch.settle();
            const std::uint64_t settled = watch.service.generatorGeneration();
            int framesWhileDragging = 0;
            std::optional<Clock::time_point> settledAt;
            std::uint64_t newest = 0;
            for (std::size_t i = paintsBefore; i < watch.paints.size(); ++i) {
              const auto& p = watch.paints[i];
              if (p.generation < newest) ordered = false;
              // A repaint of the frame already shown is no new frame.
              if (p.generation > newest && p.at <= lastStep) ++framesWhileDragging;
              newest = std::max(newest, p.generation);
              if (!settledAt && p.generation == settled) settledAt = p.at;
            }
            fps.add(framesWhileDragging / std::chrono::duration<double>(lastStep - start).count());
            if (settledAt) lag.add(std::max(0.0, msBetween(lastStep, *settledAt)));
            dragEngine.add(watch.engineRender());
          }
          const double fpsGoal = std::isnan(goals.dragFPS) ? quietGoals.dragFPS : goals.dragFPS;
          const double lagGoal = std::isnan(goals.dragLag) ? quietGoals.dragLag : goals.dragLag;
          const char* against = std::isnan(goals.dragFPS) ? "the quiet goal" : "goal";
          std::fprintf(figuresOut,
                       "  %-22s frames/s median %5.1f (%s >= %.0f: %s); last frame lag median %6.1f ms (%s <= %.0f: %s), "
                       "p95 %6.1f ms (<= %.0f: %s); older after newer: %s; engine re-render median %6.1f ms\n",
                       "30-step drag", fps.median(), against, fpsGoal, fps.median() >= fpsGoal ? "met" : "NOT MET",
                       lag.median(), against, lagGoal, lag.median() <= lagGoal ? "met" : "NOT MET", lag.p95(), kDragLagP95,
                       lag.p95() <= kDragLagP95 ? "met" : "NOT MET", ordered ? "never" : "YES", dragEngine.median());

          // (c) Look keys: every look of the project on its own, by its key
          // and then the base look's (Ctrl+0), three times. The nine looks
          // with keys of their own use them; each of the others is first
          // given the ninth key from its row's "Set Shortcut" menu, as a
          // photographer would, and keeps it until the next one takes it.
          Timed anyLook, base, firstPress;
          const auto projectLooks = project.read([](Connection& c) {
            return c.fetchAll<std::tuple<std::int64_t, std::optional<std::string>, std::optional<std::int64_t>>>(
                "SELECT id, name, CAST(shortcut AS INTEGER) FROM projectLooks ORDER BY position");
          });
          const auto shortcutOf = [&](std::int64_t id) {
            return project.read([&](Connection& c) {
              return c.fetchOne<std::optional<std::int64_t>>("SELECT CAST(shortcut AS INTEGER) FROM projectLooks WHERE id = ?", id)
                  .value_or(std::nullopt);
            });
          };
          const auto giveNinthKey = [&](std::int64_t id) -> bool {
            // The rows have no meta-object of their own: findChildren of
            // their type would answer every widget of the window.
            LookListItemView* row = nullptr;
            for (QWidget* child : window->findChildren<QWidget*>())
              if (auto* candidate = dynamic_cast<LookListItemView*>(child); candidate && candidate->item().lookId == id)
                row = candidate;
            if (!row) return false;
            // The menu is the row's child, and the row may go with the list
            // it was in once the key is given.
            QPointer<QMenu> menu(row->makeContextMenu());
            QAction* nine = nullptr;
            for (QAction* entry : menu->actions())
              if (entry->menu() && entry->text() == "Set Shortcut")
                for (QAction* key : entry->menu()->actions())
                  if (key->text() == "9") nine = key;
            if (!nine) return false;
            nine->trigger();
            if (menu) menu->deleteLater();
            if (!eventually([&] { return shortcutOf(id) == 9; }, 10s)) return false;
            watch.settle();
            return true;
          };
          for (const auto& [id, lookName, shortcut] : projectLooks) {
            std::optional<std::int64_t> key = shortcut;
            if (!key || *key < 1 || *key > 9) {
              if (!giveNinthKey(id)) return fail("a look could not be given the ninth key");
              key = 9;
            }
            Timed one;
            for (int i = 0; i < 3; ++i) {
              timeKey(one, Qt::Key_0 + static_cast<int>(*key), Qt::ControlModifier, i == 0);
              // The look's first press: the one that may find its table or
              // its grain texture not made yet.
              if (i == 0 && one.latency.values.size() == 1) {
                firstPress.latency.add(one.latency.values.front());
                firstPress.engine.add(one.engine.values.front());
                // With the steps on its way: the key handled (the new
                // picture's graph built on the main thread) and its generator.
                std::fprintf(figuresOut, "  %-30s first press %7.1f ms  (key handled %.1f ms, generator %.1f ms)\n",
                             ("look " + lookName.value_or("Untitled")).c_str(), one.latency.values.front(),
                             one.handled.values.empty() ? NAN : one.handled.values.front(),
                             one.written.values.empty() ? NAN : one.written.values.front());
              }
              timeKey(base, Qt::Key_0, Qt::ControlModifier);
            }
            for (double v : one.latency.values) anyLook.latency.add(v);
            for (double v : one.engine.values) anyLook.engine.add(v);
            anyLook.unchanged += one.unchanged;
            if (one.slowest > anyLook.slowest) {
              anyLook.slowest = one.slowest;
              anyLook.slowestHandled = one.slowestHandled;
              anyLook.slowestWritten = one.slowestWritten;
            }
            const std::string what = "look " + lookName.value_or("Untitled") + " (Ctrl+" + std::to_string(*key) + ")";
            if (one.latency.values.empty()) {
              // A look whose picture is the base look's (the neutral one).
              std::fprintf(figuresOut, "  %-30s shows the base look's picture: no press changed a pixel\n", what.c_str());
              continue;
            }
            report(what.c_str(), one.latency, one.engine, keyGoal, keysMet(one.latency));
            unchangedNote(what.c_str(), one.unchanged);
          }
          report("base look (Ctrl+0)", base.latency, base.engine, keyGoal, keysMet(base.latency));
          unchangedNote("base look (Ctrl+0)", base.unchanged);
          report("every look key", anyLook.latency, anyLook.engine, keyGoal, keysMet(anyLook.latency));
          report("every look's first press", firstPress.latency, firstPress.engine, keyGoal,
                 keysMet(firstPress.latency));
          if (anyLook.slowest >= 0)
            std::fprintf(figuresOut, "  %-22s key handled %.1f ms, new picture's generator %.1f ms, painted %.1f ms\n",
                         "  the slowest press", anyLook.slowestHandled, anyLook.slowestWritten, anyLook.slowest);

          // (d) Right onto the photo, from its neighbour on the left (or,
          // when it is the first, Left back from the one on its right).
          Figures first, last, nextEngine;
          double slowestNext = -1, slowestNextHandled = NAN, slowestNextWritten = NAN;
          press(window, Qt::Key_Left);
          watch.settle();
          const bool fromLeft = primaryPhoto(project) != photo;
          if (!fromLeft) {
            press(window, Qt::Key_Right);
            watch.settle();
          }
          for (int i = 0; i < 6; ++i) {
            const std::uint64_t before = watch.service.generatorGeneration();
            const std::size_t paintsBefore = watch.paints.size();
            const auto start = Clock::now();
            press(window, fromLeft ? Qt::Key_Right : Qt::Key_Left);
            const double handled = msBetween(start, Clock::now());
            const auto ms = watch.latencyPast(before, start);
            if (ms) first.add(*ms);
            if (ms && *ms > slowestNext) {
              slowestNext = *ms;
              slowestNextHandled = handled;
              const auto w = DisplayWatch::firstAfter(watch.written, start);
              slowestNextWritten = w ? *w : NAN;
            }
            watch.settle();
            // The full frame: the first paint of the picture shown at the
            // end (a repaint of a frame already shown is no new frame).
            if (watch.paints.size() > paintsBefore) {
              const std::uint64_t shown = watch.paints.back().generation;
              for (std::size_t p = paintsBefore; p < watch.paints.size(); ++p)
                if (watch.paints[p].generation == shown) {
                  last.add(msBetween(start, watch.paints[p].at));
                  break;
                }
            }
            nextEngine.add(watch.engineRender());
            press(window, fromLeft ? Qt::Key_Left : Qt::Key_Right);
            watch.settle();
          }
          watch.engineRender();
          report("next photo, first", first, nextEngine, goalText("median <= ", goals.nextFirst),
                 first.median() <= goals.nextFirst);
          if (slowestNext >= 0)
            std::fprintf(figuresOut, "  %-22s key handled %.1f ms, new picture's generator %.1f ms, painted %.1f ms\n",
                         "  the slowest press", slowestNextHandled, slowestNextWritten, slowestNext);
          const double fullGoal = std::isnan(goals.nextFull) ? quietGoals.nextFull : goals.nextFull;
          report("next photo, full", last, nextEngine,
                 goalText(std::isnan(goals.nextFull) ? "quiet goal, median <= " : "median <= ", fullGoal),
                 last.median() <= fullGoal);
          std::fflush(figuresOut);
          return true;
        };

        std::fprintf(figuresOut, " quiet:\n");
        if (!round(quietGoals)) return false;
        if (loaded) {
          modals.choose(loadFolder);
          if (!chooseMenuItem(window->menuBar(), "Add Images from Files\u2026")) return fail("no import item");
          const auto processed = [&] {
            return count(project, "SELECT count(*) FROM importItems WHERE status = 'processed'");
          };
          const std::int64_t before = processed();
          if (!eventually([&] { return processed() > before; }, 60s)) return fail("the import of the load did not start");
          // The import shows its photos (Last Added, in the grid): back to
          // All and to the sitting's photo in develop.
          if (eventually([&] { return visibleChild<PhotoEditorDevelopView>(window) == nullptr; }, 5s)) {
            // The offscreen platform gives no window back when the open
            // panel closes.
            window->activateWindow();
            eventually([&] { return QApplication::activeWindow() == window; }, 5s);
            press(window, Qt::Key_A, Qt::ControlModifier | Qt::AltModifier);
            InteractiveImageView* again = openInDevelop();
            if (!again) return false;
            if (again != watch.view) return fail("the display was built anew for the photo");
          }
          watch.settle(1s);
          const auto start = Clock::now();
          const std::int64_t processedAtStart = processed() - before;
          std::fprintf(figuresOut, " while importing %d photos in the same process:\n", kLoadPhotos);
          std::fflush(figuresOut);
          if (!round(loadedGoals)) return false;
          const bool stillImporting =
              count(project, "SELECT count(*) FROM imports WHERE status NOT IN ('completed', 'failed')") > 0;
          std::fprintf(figuresOut,
                       "  the import processed %lld photos during these %.0f s (%lld before them), and was %s at their end\n",
                       static_cast<long long>(processed() - before - processedAtStart),
                       std::chrono::duration<double>(Clock::now() - start).count(),
                       static_cast<long long>(processedAtStart),
                       stillImporting ? "still going" : "finished: the figures after its end are quiet ones");
        }
        std::fflush(figuresOut);
        document.reset();
        return true;
      }();
    });
  });
  return ok;
}

// Runs one sitting in a child process at the device pixel ratio.
int runChild(const char* self, const std::string& photo, int ratio, bool loaded) {
  std::vector<std::string> set{"QT_QPA_PLATFORM=offscreen", "QT_SCALE_FACTOR=" + std::to_string(ratio),
                               std::string(kSittingPhoto) + "=" + photo};
  if (loaded) set.push_back(std::string(kSittingLoaded) + "=1");
  std::vector<std::string> environment = bench::environmentWith(set);
  // A quiet sitting's child must not inherit a loaded one's flag.
  if (!loaded)
    std::erase_if(environment, [](const std::string& entry) { return entry.rfind(std::string(kSittingLoaded) + "=", 0) == 0; });
  const pid_t pid = bench::spawnSelf(self, std::move(environment));
  if (pid < 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

constexpr const char* kUsage =
    "Usage: DevelopLatencyBenchmarks [--photos=24MP,12MP,JPEG] [--ratios=1,2] [--loaded] [--cores=N] [--help]\n"
    "  Times keys, a slider drag, looks and the next photo in develop, from the input to the painted\n"
    "  frame, beside the engine's own re-render.\n"
    "  --photos   the sittings' photos: 24MP and 12MP (Bayer DNGs of the project's writer), JPEG (a\n"
    "             camera JPEG of the shared fixtures); all three by default\n"
    "  --ratios   the device pixel ratios; 1 and 2 by default\n"
    "  --loaded   also measure each sitting while the same process imports 3,000 photos\n"
    "  --cores    confine the run (the sittings and their imports) to the first N of its cores, as a\n"
    "             laptop's four\n"
    "  --help     this text; nothing is run\n";

// Confines the process, and the children it starts, to the first `count`
// of the cores it may run on; answers false when it has fewer.
bool confineToCores(int count) {
  const auto kept = journey::firstCores(count);
  if (!kept || sched_setaffinity(0, sizeof *kept, &*kept) != 0) return false;
  std::printf("confined to %d cores:", count);
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &*kept)) std::printf(" %d", cpu);
  std::printf("\n");
  return true;
}

// The values of a "--name=a,b" argument.
std::vector<std::string> listOf(const std::string& text) {
  std::vector<std::string> items;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find(',', start), text.size());
    if (end > start) items.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return items;
}

}  // namespace
}  // namespace pelora

int main(int argc, char** argv) {
  if (const char* photo = std::getenv(pelora::kSittingPhoto)) {
    // The sitting's home lies in a folder of this run, removed at exit.
    pelora::testing::beginTestRunDirectory();
    std::atexit(pelora::testing::removeTestRunDirectory);
    // The figures go to the standard output as it was; the application's
    // log (on both streams) is kept out of them unless asked for.
    pelora::figuresOut = pelora::bench::figuresApartFromTheLog("PELORA_DEVELOP_LATENCY_LOG");
    const bool ok = pelora::sitting(photo, std::getenv(pelora::kSittingLoaded) != nullptr);
    std::fflush(pelora::figuresOut);
    return ok ? 0 : 1;
  }
  std::vector<std::string> photos{"24MP", "12MP", "JPEG"};
  std::vector<int> ratios{1, 2};
  bool loaded = false;
  int cores = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    const auto value = [&](const std::string& prefix) { return argument.substr(prefix.size()); };
    if (argument == "--help" || argument == "-h") {
      std::fputs(pelora::kUsage, stdout);
      return 0;
    }
    if (argument == "--loaded") {
      loaded = true;
    } else if (argument.rfind("--cores=", 0) == 0) {
      cores = std::atoi(value("--cores=").c_str());
      if (cores < 1) {
        std::fprintf(stderr, "No such number of cores: %s\n%s", value("--cores=").c_str(), pelora::kUsage);
        return 2;
      }
    } else if (argument.rfind("--photos=", 0) == 0) {
      photos = pelora::listOf(value("--photos="));
      for (const auto& photo : photos)
        if (photo != "24MP" && photo != "12MP" && photo != "JPEG") {
          std::fprintf(stderr, "No such photo: %s\n%s", photo.c_str(), pelora::kUsage);
          return 2;
        }
    } else if (argument.rfind("--ratios=", 0) == 0) {
      ratios.clear();
      for (const auto& ratio : pelora::listOf(value("--ratios="))) {
        if (ratio != "1" && ratio != "2" && ratio != "3") {
          std::fprintf(stderr, "No such device pixel ratio: %s\n%s", ratio.c_str(), pelora::kUsage);
          return 2;
        }
        ratios.push_back(std::stoi(ratio));
      }
    } else {
      std::fprintf(stderr, "Unknown argument: %s\n%s", argument.c_str(), pelora::kUsage);
      return 2;
    }
  }
  if (photos.empty() || ratios.empty()) {
    std::fprintf(stderr, "Nothing to run.\n%s", pelora::kUsage);
    return 2;
  }
  if (cores > 0 && !pelora::confineToCores(cores)) {
    std::fprintf(stderr, "The process cannot be confined to %d cores.\n", cores);
    return 2;
  }
  int failures = 0;
  for (const auto& photo : photos)
    for (int ratio : ratios) {
      std::printf("== %s, 1600 x 1000 at device pixel ratio %d\n", photo == "JPEG" ? "camera JPEG" : (photo + " DNG").c_str(),
                  ratio);
      std::fflush(stdout);
      if (pelora::runChild("/proc/self/exe", photo, ratio, loaded) != 0) {
        std::printf("  the sitting failed\n");
        ++failures;
      }
    }
  return failures ? 1 : 0;
}
