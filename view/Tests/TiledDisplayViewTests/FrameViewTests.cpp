#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>

#include <fcntl.h>
#include <lcms2.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Concurrency/Threads.h"
#include "Dependencies/BuiltinDependencies.h"
#include "DisplayColorMatching/MonitorProfiles.h"
#include "SharedState/Shared.h"
#include "TestSupport/AnnouncingServer.h"
#include "TestSupport/PidsLimit.h"
#include "TestSupport/TestSupport.h"
#include "DisplayImage/DisplayImageGenerators.h"
#include "FeatureStoreQt/ViewOpacity.h"
#include "ImageEngine/Half.h"
#include "IssueReporting/IssueReporting.h"
#include "PaintingThreads/PaintingThreads.h"
#include "TiledDisplayView/DisplayImageView.h"

namespace pelora {
namespace {

using namespace std::chrono_literals;

QApplication& application() {
  static int argc = 1;
  static char name[] = "TiledDisplayViewTests";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

void processEvents() { application().processEvents(); }

std::shared_ptr<TestScheduler> frameMainQueue() {
  return std::dynamic_pointer_cast<TestScheduler>(dependency<MainQueueKey>());
}

// Waits for the frame rendered off the main thread and lands it.
void finishFrame() {
  ASSERT_TRUE(frameMainQueue()->waitForPending(10s));
  frameMainQueue()->run();
}

struct RecordingDrawer final : FrameViewDrawing {
  void configure(FrameLayer& layer) override { layer.name = "recording"; }
  void drawableSizeDidChange(Size size) override { sizes.push_back(size); }
  bool draw(const NextFrameDrawable&, Size size, Rect rect) override {
    draws.push_back({size, rect});
    return false;
  }
  std::vector<Size> sizes;
  std::vector<std::pair<Size, Rect>> draws;
};

// A view whose device pixel ratio the test sets.
template <class Base>
struct RatioView final : Base {
  using Base::Base;
  double ratio = 2;
  double backingScaleFactor() const override { return ratio; }
};

TEST(FrameView, DrawableFollowsSizeRatioAndInsets) {
  application();
  auto drawer = std::make_shared<RecordingDrawer>();
  RatioView<FrameView> view(drawer);
  EXPECT_EQ(view.frameLayer().name, "recording");
  view.resize(400, 300);
  EXPECT_TRUE(drawer->sizes.empty());  // not shown: nothing changes
  view.show();
  processEvents();
  EXPECT_EQ(view.frameLayer().drawableSize, (Size{800, 600}));
  EXPECT_EQ(view.frameLayer().contentsScale, 2);
  ASSERT_EQ(drawer->draws.size(), 1u);  // show and resize coalesce into one frame
  EXPECT_EQ(drawer->draws[0].second, (Rect{0, 0, 800, 600}));

  view.setSafeAreaInsets(QMargins(0, 10, 0, 0));
  processEvents();
  EXPECT_EQ(view.drawableRect(), (Rect{0, 20, 800, 580}));
  EXPECT_EQ(drawer->draws.size(), 2u);

  view.ratio = 1.5;
  view.backingPropertiesDidChange();
  processEvents();
  EXPECT_EQ(drawer->sizes.back(), (Size{600, 450}));
  EXPECT_EQ(view.drawableRect(), (Rect{0, 15, 600, 435}));
  EXPECT_EQ(drawer->draws.size(), 3u);

  view.hide();
  view.resize(100, 100);
  processEvents();
  EXPECT_EQ(view.frameLayer().drawableSize, (Size{600, 450}));
  EXPECT_EQ(drawer->draws.size(), 3u);
  EXPECT_EQ(view.framesDrawn(), 3);
}

TEST(FrameView, SimpleDrawerPaintsBlueInsideAWhiteBorder) {
  application();
  FrameView view(std::make_shared<SimpleDrawer>());
  view.resize(100, 80);
  view.show();
  processEvents();
  const QImage grabbed = view.grab().toImage();
  if (const QByteArray dir = qgetenv("PELORA_GRAB_DIR"); !dir.isEmpty()) {
    grabbed.save(QDir(QString::fromUtf8(dir)).filePath("SimpleDrawer.png"));
  }
  const double r = view.devicePixelRatioF();
  auto at = [&](int x, int y) { return grabbed.pixelColor(static_cast<int>(x * r), static_cast<int>(y * r)); };
  EXPECT_EQ(at(5, 5), QColor(Qt::white));
  EXPECT_EQ(at(95, 75), QColor(Qt::white));
  EXPECT_EQ(at(11, 11), QColor(Qt::blue));
  EXPECT_EQ(at(88, 68), QColor(Qt::blue));
  EXPECT_EQ(at(50, 40), QColor(Qt::blue));
  EXPECT_EQ(at(50, 75), QColor(Qt::white));
}

// A frame presented with its picture paints that part alone: around it the
// frame is clear by its contract, and what lies beneath stays as it is,
// here even where the frame's own pixels (against the contract) are not
// clear.
TEST(FrameView, PaintsOnlyThePictureOfAFrame) {
  application();
  struct Beneath final : QWidget {
    using QWidget::QWidget;
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(20, 30, 40)); }
  };
  Beneath beneath;
  beneath.resize(60, 40);
  auto* view = new RatioView<FrameView>(std::make_shared<RecordingDrawer>(), &beneath);
  view->ratio = 1;
  view->resize(60, 40);
  beneath.show();
  processEvents();
  const int width = 60, height = 40;
  const Rect picture{13, 9, 31, 25};  // frame pixels, row 0 the top
  Bitmap frame(PixelFormat::rgba8, width, height);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<std::uint8_t*>(frame.mutableData() + y * frame.rowBytes());
    for (int x = 0; x < width; ++x) {
      const bool inside = x >= picture.minX() && x < picture.maxX() && y >= picture.minY() && y < picture.maxY();
      const std::uint8_t pixel[] = {static_cast<std::uint8_t>(inside ? 200 : 255), static_cast<std::uint8_t>(inside ? 150 : 0),
                                    static_cast<std::uint8_t>(inside ? 100 : 0), 255};
      std::memcpy(row + 4 * x, pixel, 4);
    }
  }
  view->presentFrame(std::move(frame), picture);
  const QImage painted = beneath.grab().toImage();
  ASSERT_EQ(painted.width(), width);
  int wrong = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const bool inside = x >= picture.minX() && x < picture.maxX() && y >= picture.minY() && y < picture.maxY();
      wrong += painted.pixelColor(x, y) != (inside ? QColor(200, 150, 100) : QColor(20, 30, 40));
    }
  EXPECT_EQ(wrong, 0);
}

// A finished frame is what a key waits for: it is painted as it is
// presented, before the events queued ahead of it on the main thread (a
// key's updates of the panels), not at an update request posted behind them.
TEST(FrameView, APresentedFramePaintsBeforeTheEventsQueuedAheadOfIt) {
  application();
  RatioView<FrameView> view(std::make_shared<RecordingDrawer>());
  view.ratio = 1;
  view.resize(40, 30);
  view.show();
  processEvents();
  for (const std::optional<Rect> picture : {std::optional<Rect>(), std::optional<Rect>(Rect{5, 5, 20, 10}),
                                            std::optional<Rect>(Rect{8, 6, 20, 10})}) {
    bool queuedRan = false;
    QMetaObject::invokeMethod(&view, [&queuedRan] { queuedRan = true; }, Qt::QueuedConnection);
    const std::int64_t before = view.framesPainted();
    Bitmap frame(PixelFormat::rgba8, 40, 30);
    std::memset(frame.mutableData(), 255, frame.byteCount());
    view.presentFrame(std::move(frame), picture);
    EXPECT_EQ(view.framesPainted(), before + 1);
    EXPECT_FALSE(queuedRan);
    processEvents();
    EXPECT_TRUE(queuedRan);
  }
}

struct KeyCountingView final : FrameView {
  using FrameView::FrameView;
  void keyPressEvent(QKeyEvent* event) override {
    ++keys;
    event->accept();
  }
  int keys = 0;
};

// The toolkit draws a large frame in parts on its own pool and waits for
// them: with its threads kept from the start, a paint while no thread can
// start returns with the whole frame drawn, and the next key is handled,
// then and once threads start again. A paint waiting for a part whose
// thread never started would wait for good; the watchdog ends the process
// instead.
TEST(FrameView, PaintsALargeFrameAndHandlesKeysWhileNoThreadCanStart) {
  application();
  ASSERT_GE(keepPaintingThreads(), 1);
  KeyCountingView view(std::make_shared<RecordingDrawer>());
  view.resize(1200, 800);
  view.show();
  processEvents();
  const auto frameOf = [](std::uint8_t red) {
    Bitmap frame(PixelFormat::rgba8, 1200, 800);
    for (int y = 0; y < frame.height(); ++y) {
      auto* row = reinterpret_cast<std::uint8_t*>(frame.mutableData() + y * frame.rowBytes());
      for (int x = 0; x < frame.width(); ++x) {
        const std::uint8_t pixel[] = {red, 40, 200, 255};
        std::memcpy(row + 4 * x, pixel, 4);
      }
    }
    return frame;
  };
  const auto paintAndPressAKey = [&](std::uint8_t red) {
    view.presentFrame(frameOf(red));
    const QImage painted = view.grab().toImage();
    const double r = view.devicePixelRatioF();
    EXPECT_EQ(painted.pixelColor(int(5 * r), int(5 * r)), QColor(red, 40, 200));
    EXPECT_EQ(painted.pixelColor(int(1190 * r), int(790 * r)), QColor(red, 40, 200));
    const int keys = view.keys;
    QCoreApplication::postEvent(&view, new QKeyEvent(QEvent::KeyPress, Qt::Key_Q, Qt::ControlModifier));
    processEvents();
    EXPECT_EQ(view.keys, keys + 1);
  };

  // Started before the hold, under which no thread can start.
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  testing::PidsLimit* held = nullptr;
  std::thread watchdog([&] {
    std::unique_lock lock(mutex);
    if (finished.wait_for(lock, 60s, [&] { return done; })) return;
    if (held) held->lift();
    std::fprintf(stderr, "A paint while no thread could start did not return within 60 s.\n");
    std::_Exit(1);
  });
  const auto stopWatching = [&] {
    {
      std::lock_guard lock(mutex);
      done = true;
    }
    finished.notify_all();
    watchdog.join();
  };
  std::string whyNot;
  // No headroom: not one thread more may start.
  std::unique_ptr<testing::PidsLimit> hold = testing::PidsLimit::hold(0, whyNot);
  if (!hold) {
    stopWatching();
    GTEST_SKIP() << whyNot;
  }
  {
    std::lock_guard lock(mutex);
    held = hold.get();
  }
  paintAndPressAKey(10);
  {
    std::lock_guard lock(mutex);
    hold->lift();
  }
  paintAndPressAKey(250);
  stopWatching();
}

std::shared_ptr<DisplayImageGeneratorService> serviceShowing(ImagePtr image) {
  return DisplayImageGeneratorService::make(std::make_shared<StaticDisplayImageGenerator>(std::move(image), 1), true,
                                            {0, 0}, 1);
}

ImagePtr rect(Rect r, PixelF color) { return Image::constant(color)->croppedTo(r); }

TEST(DisplayImageView, EachShownChangeRequestsOneFrame) {
  application();
  auto service = serviceShowing(rect({0, 0, 10, 10}, {1, 1, 1, 1}));
  auto drawer = DisplayImageViewDrawer::make(service, displayColorSpace(), false);
  RatioView<DisplayImageView> view(drawer);
  view.ratio = 1;
  view.resize(40, 30);
  view.show();
  processEvents();
  EXPECT_EQ(service->outputSize.get(), (Size{40, 30}));
  const auto frames = [&] {
    processEvents();
    return view.framesDrawn();
  };
  std::int64_t count = frames();
  EXPECT_EQ(count, 1);
  const std::vector<std::pair<const char*, std::function<void()>>> changes{
      {"placeholder", [&] { service->setPlaceholder(std::nullopt); }},
      {"async", [&] { service->asyncDidComplete.set(service->asyncDidComplete.get() + 1); }},
      {"offset", [&] { service->offset.set(Size{3, 4}); }},
      {"scale", [&] { service->scale.set(2); }},
      {"generator", [&] { service->generator.set(service->generator.get()); }},
      {"mayRender", [&] { service->mayRenderToView.set(false); }},
  };
  for (const auto& [name, change] : changes) {
    change();
    EXPECT_EQ(frames(), ++count) << name;
  }
  service->offset.set(Size{3, 4});
  service->outputSize.set(Size{1, 1});
  EXPECT_EQ(frames(), count);
}

TEST(DisplayImageView, FramesAreClearOutsideTheImageAndClampOnlyWithoutExtendedRange) {
  application();
  const ImagePtr bright = rect({2, 3, 4, 5}, {1.5f, 0.25f, 0, 1});
  for (const bool extended : {false, true}) {
    auto service = serviceShowing(bright);
    auto drawer = DisplayImageViewDrawer::make(
        service, extended ? ColorProfile::named(NamedColorSpace::extendedLinearSRGB) : displayColorSpace(),
        extended);
    RatioView<DisplayImageView> view(drawer);
    view.ratio = 1;
    view.resize(10, 10);
    view.show();
    processEvents();
    finishFrame();
    const Bitmap& frame = view.currentFrame();
    ASSERT_EQ(frame.width(), 10);
    EXPECT_EQ(view.framesFinished(), 1);
    // Row 0 is the top: the image covers rows 10-3-5 = 2 … 6, columns 2 … 5.
    auto pixel = [&](int x, int row) -> PixelF {
      const std::byte* p = frame.data() + row * frame.rowBytes();
      if (!extended) {
        const auto* b = reinterpret_cast<const std::uint8_t*>(p) + x * 4;
        return {b[0] / 255.f, b[1] / 255.f, b[2] / 255.f, b[3] / 255.f};
      }
      const auto* h = reinterpret_cast<const std::uint16_t*>(p) + x * 4;
      return {halfBitsToFloat(h[0]), halfBitsToFloat(h[1]), halfBitsToFloat(h[2]), halfBitsToFloat(h[3])};
    };
    EXPECT_EQ(pixel(0, 0).a, 0.0f);
    EXPECT_EQ(pixel(6, 4).a, 0.0f);
    EXPECT_EQ(pixel(1, 4).a, 0.0f);
    EXPECT_EQ(pixel(2, 7).a, 0.0f);
    EXPECT_EQ(pixel(2, 2).a, 1.0f);
    EXPECT_EQ(pixel(5, 6).r, extended ? 1.5f : 1.0f);
    view.grab();
    EXPECT_GE(view.framesPainted(), 1);
  }
}

// A view draws only when asked: a frame whose render thread the system
// refuses is rendered on the thread that asks, at once, for a frame that
// waited for a thread would leave its picture missing until one came.
TEST(DisplayImageView, AFrameWhoseRenderThreadIsRefusedRendersOnTheThreadThatAsks) {
  application();
  ExpectedIssues refusal("refused to start another thread");
  RefusedThreadStarts refused(100);
  auto service = serviceShowing(rect({0, 0, 10, 10}, {0, 1, 0, 1}));
  auto drawer = DisplayImageViewDrawer::make(service, displayColorSpace(), false);
  RatioView<DisplayImageView> view(drawer);
  view.ratio = 1;
  view.resize(10, 10);
  const auto centre = [&] {
    const Bitmap& frame = view.currentFrame();
    const auto* pixel = reinterpret_cast<const std::uint8_t*>(frame.data() + 5 * frame.rowBytes()) + 5 * 4;
    return std::vector<int>{pixel[0], pixel[1], pixel[2], pixel[3]};
  };
  view.show();
  processEvents();
  ASSERT_EQ(view.framesDrawn(), 1);
  EXPECT_GT(refused.refused(), 0);
  // Rendered already: only its delivery is queued, and nothing is asked for again.
  ASSERT_EQ(frameMainQueue()->pendingCount(), 1u);
  frameMainQueue()->run();
  EXPECT_EQ(frameMainQueue()->pendingCount(), 0u);
  ASSERT_EQ(view.framesFinished(), 1);
  EXPECT_FALSE(drawer->hasFramesInFlight());
  ASSERT_EQ(view.currentFrame().width(), 10);
  EXPECT_EQ(centre(), (std::vector<int>{0, 255, 0, 255}));

  // The next picture too, while the system still refuses.
  service->generator.set(std::make_shared<StaticDisplayImageGenerator>(rect({0, 0, 10, 10}, {1, 0, 0, 1}), 1));
  processEvents();
  ASSERT_EQ(frameMainQueue()->pendingCount(), 1u);
  frameMainQueue()->run();
  ASSERT_EQ(view.framesFinished(), 2);
  EXPECT_EQ(centre(), (std::vector<int>{255, 0, 0, 255}));
  EXPECT_FALSE(drawer->hasFramesInFlight());
}

// The frames of keys pressed one after another, and those of a view shown
// meanwhile, are rendered by the thread the first view started: a machine
// that refuses threads for a while holds none of them up, and a new view
// never waits for the thread another keeps.
TEST(DisplayImageView, TheFramesOfEveryViewAreRenderedByTheKeptThreadWhileTheSystemRefusesNewOnes) {
  application();
  auto service = serviceShowing(rect({0, 0, 8, 8}, {0, 0, 0, 1}));
  auto drawer = DisplayImageViewDrawer::make(service, displayColorSpace(), false);
  RatioView<DisplayImageView> view(drawer);
  view.ratio = 1;
  view.resize(8, 8);
  view.show();
  processEvents();
  finishFrame();
  ASSERT_EQ(view.framesFinished(), 1);
  ExpectedIssues refusal("refused to start another thread");
  RefusedThreadStarts refused(100);
  for (int press = 1; press <= 3; ++press) {
    service->generator.set(
        std::make_shared<StaticDisplayImageGenerator>(rect({0, 0, 8, 8}, {0.25f * static_cast<float>(press), 0, 0, 1}), 1));
    processEvents();
    finishFrame();
    ASSERT_EQ(view.framesFinished(), 1 + press) << "press " << press << " waited for a thread";
  }
  auto otherService = serviceShowing(rect({0, 0, 8, 8}, {0, 0, 1, 1}));
  auto otherDrawer = DisplayImageViewDrawer::make(otherService, displayColorSpace(), false);
  RatioView<DisplayImageView> other(otherDrawer);
  other.ratio = 1;
  other.resize(8, 8);
  other.show();
  processEvents();
  finishFrame();
  ASSERT_EQ(other.framesFinished(), 1) << "the new view waited for a thread";
  EXPECT_EQ(refused.refused(), 0);
  EXPECT_EQ(refusal.matched(), 0);
  EXPECT_FALSE(drawer->hasFramesInFlight());
  EXPECT_FALSE(otherDrawer->hasFramesInFlight());
}

TEST(DisplayImageView, ABurstOfPicturesPaintsTheNewestAndNeverAnOlderAfterANewer) {
  application();
  auto service = serviceShowing(rect({0, 0, 8, 8}, {0, 0, 0, 1}));
  auto drawer = DisplayImageViewDrawer::make(service, displayColorSpace(), false);
  RatioView<DisplayImageView> view(drawer);
  view.ratio = 1;
  view.resize(8, 8);
  view.show();
  processEvents();
  finishFrame();
  std::vector<std::uint64_t> painted;
  view.framePainted = [&](std::uint64_t generation) { painted.push_back(generation); };
  // Pictures come faster than frames finish; some frames land and paint
  // between them, as on a busy main thread.
  constexpr int kSteps = 30;
  for (int step = 1; step <= kSteps; ++step) {
    const float red = static_cast<float>(step) / kSteps;
    service->generator.set(std::make_shared<StaticDisplayImageGenerator>(rect({0, 0, 8, 8}, {red, 0, 0, 1}), 1));
    processEvents();
    if (step % 4 == 0 && frameMainQueue()->waitForPending(10s)) {
      frameMainQueue()->run();
      view.grab();
    }
  }
  while (drawer->hasFramesInFlight() || frameMainQueue()->pendingCount() > 0) {
    ASSERT_TRUE(frameMainQueue()->waitForPending(10s));
    frameMainQueue()->run();
  }
  view.grab();
  EXPECT_EQ(view.paintedGeneration(), service->generatorGeneration());
  ASSERT_FALSE(painted.empty());
  EXPECT_TRUE(std::is_sorted(painted.begin(), painted.end()));
  EXPECT_EQ(painted.back(), service->generatorGeneration());
  const auto* pixel = reinterpret_cast<const std::uint8_t*>(view.currentFrame().data());
  EXPECT_EQ(pixel[0], 255) << "the last picture's red";
}

// Widgets over a display (side panels) paint again with a new frame only
// where its picture or the one before it lies: elsewhere both are clear.
TEST(DisplayImageView, ANewPictureRepaintsOnlyWhatThePicturesCover) {
  application();
  struct Panel final : QWidget {
    using QWidget::QWidget;
    int paints = 0;
    void paintEvent(QPaintEvent*) override { ++paints; }
  };
  // The picture is 10 × 10 at the bottom left of a 40 × 30 view.
  auto service = serviceShowing(rect({0, 0, 10, 10}, {1, 0, 0, 1}));
  auto drawer = DisplayImageViewDrawer::make(service, displayColorSpace(), false);
  QWidget window;
  window.resize(40, 30);
  auto* view = new RatioView<DisplayImageView>(drawer, &window);
  view->ratio = 1;
  view->resize(40, 30);
  auto* overPicture = new Panel(&window);
  overPicture->setGeometry(0, 20, 5, 10);
  auto* besidePicture = new Panel(&window);
  besidePicture->setGeometry(30, 0, 10, 30);
  window.show();
  processEvents();
  finishFrame();
  processEvents();
  const int over = overPicture->paints, beside = besidePicture->paints;
  EXPECT_GT(beside, 0) << "the first frame repaints everything";

  service->generator.set(std::make_shared<StaticDisplayImageGenerator>(rect({0, 0, 10, 10}, {0, 1, 0, 1}), 1));
  processEvents();
  finishFrame();
  processEvents();
  EXPECT_GT(overPicture->paints, over);
  EXPECT_EQ(besidePicture->paints, beside);

  // A picture of another size: both places count.
  service->generator.set(std::make_shared<StaticDisplayImageGenerator>(rect({0, 0, 40, 30}, {0, 0, 1, 1}), 1));
  processEvents();
  finishFrame();
  processEvents();
  EXPECT_GT(besidePicture->paints, beside);
}

TEST(DisplayImageView, UnderALayerAtOpacityZeroDrawsNothingAndComesBackWithTheNewestPicture) {
  application();
  auto service = serviceShowing(rect({0, 0, 8, 8}, {0, 0, 0, 1}));
  auto drawer = DisplayImageViewDrawer::make(service, displayColorSpace(), false);
  QWidget layer;
  auto* view = new RatioView<DisplayImageView>(drawer, &layer);
  view->ratio = 1;
  layer.resize(8, 8);
  view->resize(8, 8);
  layer.show();
  processEvents();
  finishFrame();
  layer.grab();
  const std::uint64_t before = view->paintedGeneration();
  ASSERT_EQ(before, service->generatorGeneration());

  setViewOpacity(&layer, false);
  const std::int64_t drawn = view->framesDrawn();
  for (int step = 1; step <= 5; ++step) {
    service->generator.set(
        std::make_shared<StaticDisplayImageGenerator>(rect({0, 0, 8, 8}, {step / 5.0f, 0, 0, 1}), 1));
    processEvents();
  }
  EXPECT_EQ(view->framesDrawn(), drawn) << "a layer nobody sees renders nothing";
  EXPECT_FALSE(drawer->hasFramesInFlight());
  EXPECT_EQ(view->paintedGeneration(), before);

  std::vector<std::uint64_t> painted;
  view->framePainted = [&](std::uint64_t generation) { painted.push_back(generation); };
  setViewOpacity(&layer, true);
  processEvents();
  layer.grab();  // the layer's first paint since it came back
  EXPECT_EQ(view->framesDrawn(), drawn + 1);
  while (drawer->hasFramesInFlight() || frameMainQueue()->pendingCount() > 0) {
    ASSERT_TRUE(frameMainQueue()->waitForPending(10s));
    frameMainQueue()->run();
  }
  layer.grab();
  ASSERT_FALSE(painted.empty());
  EXPECT_TRUE(std::is_sorted(painted.begin(), painted.end())) << "never an older picture after a newer one";
  EXPECT_EQ(painted.front(), before) << "the last frame stands until the new one lands, never a blank";
  EXPECT_EQ(painted.back(), service->generatorGeneration());
  const auto* pixel = reinterpret_cast<const std::uint8_t*>(view->currentFrame().data());
  EXPECT_EQ(pixel[0], 255) << "the last picture's red";
}

TEST(DisplayImageView, AFinishedFrameMarksTheViewRenderedUnlessResetMeanwhile) {
  application();
  // Nothing to show: a frame without output image marks nothing.
  auto service = DisplayImageGeneratorService::make(
      std::make_shared<CustomDisplayImageGenerator>([](const DisplayImageConfig&) { return std::nullopt; }), true,
      {0, 0}, 1);
  auto drawer = DisplayImageViewDrawer::make(service, displayColorSpace(), false);
  RatioView<DisplayImageView> view(drawer);
  view.ratio = 1;
  view.resize(10, 10);
  view.show();
  processEvents();
  finishFrame();
  EXPECT_FALSE(service->didRenderToView().get());

  // A placeholder frame reset before it lands does not count for the new content.
  service->setPlaceholder(DisplayImage{1, rect({0, 0, 5, 5}, {1, 0, 0, 1})});
  processEvents();
  ASSERT_TRUE(frameMainQueue()->waitForPending(10s));
  service->setDidRenderToView(false);
  frameMainQueue()->run();
  EXPECT_FALSE(service->didRenderToView().get());
  service->setPlaceholder(DisplayImage{1, rect({0, 0, 6, 6}, {1, 0, 0, 1})});
  EXPECT_TRUE(service->placeholderDisplayImage());

  // The next placeholder frame lands undisturbed.
  processEvents();
  finishFrame();
  EXPECT_TRUE(service->didRenderToView().get());
}


// ICC bytes of an RGB display profile made by lcms2: the sRGB tone curve
// with the given primaries, D65 white.
std::vector<std::uint8_t> rgbProfileBytes(const cmsCIExyYTRIPLE& primaries) {
  cmsCIExyY white;
  cmsWhitePointFromTemp(&white, 6504);
  const cmsFloat64Number srgbCurve[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
  cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, srgbCurve);
  cmsToneCurve* curves[3] = {curve, curve, curve};
  cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
  cmsUInt32Number size = 0;
  cmsSaveProfileToMem(profile, nullptr, &size);
  std::vector<std::uint8_t> bytes(size);
  cmsSaveProfileToMem(profile, bytes.data(), &size);
  cmsCloseProfile(profile);
  cmsFreeToneCurve(curve);
  return bytes;
}

const cmsCIExyYTRIPLE kDisplayP3Primaries{{0.680, 0.320, 1}, {0.265, 0.690, 1}, {0.150, 0.060, 1}};

// What lcms2 makes of sRGB pixels for `profile`: perceptual, black point
// compensated, on the colour of premultiplied pixels, alpha kept.
std::vector<std::uint8_t> lcmsMatched(const Bitmap& frame, const std::vector<std::uint8_t>& profile) {
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsHPROFILE monitor = cmsOpenProfileFromMem(profile.data(), static_cast<cmsUInt32Number>(profile.size()));
  cmsHTRANSFORM transform = cmsCreateTransform(srgb, TYPE_RGBA_8, monitor, TYPE_RGBA_8, INTENT_PERCEPTUAL,
                                               cmsFLAGS_BLACKPOINTCOMPENSATION | cmsFLAGS_COPY_ALPHA);
  std::vector<std::uint8_t> out(static_cast<std::size_t>(frame.width()) * frame.height() * 4);
  for (int y = 0; y < frame.height(); ++y) {
    const auto* row = reinterpret_cast<const std::uint8_t*>(frame.data() + y * frame.rowBytes());
    std::uint8_t* target = out.data() + std::size_t(y) * frame.width() * 4;
    for (int x = 0; x < frame.width(); ++x) {
      const int a = row[4 * x + 3];
      std::uint8_t straight[4] = {0, 0, 0, static_cast<std::uint8_t>(a)};
      for (int i = 0; i < 3 && a > 0; ++i) straight[i] = static_cast<std::uint8_t>(std::min(255, (row[4 * x + i] * 255 + a / 2) / a));
      cmsDoTransform(transform, straight, target + 4 * x, 1);
      for (int i = 0; i < 3; ++i) target[4 * x + i] = static_cast<std::uint8_t>((target[4 * x + i] * a + 127) / 255);
    }
  }
  cmsDeleteTransform(transform);
  cmsCloseProfile(monitor);
  cmsCloseProfile(srgb);
  return out;
}

// Saturated and mixed colours, a grey ramp, and a half transparent patch,
// 4 pixels in from the corner.
ImagePtr colourfulPicture() {
  Bitmap source(PixelFormat::rgbaf, 24, 16);
  for (int y = 0; y < 16; ++y) {
    auto* row = reinterpret_cast<PixelF*>(source.mutableView().row(y));
    for (int x = 0; x < 24; ++x) {
      const float a = (x >= 20 && y >= 12) ? 0.5f : 1.0f;
      row[x] = PixelF{x / 23.f * a, (y % 4) / 3.f * a, ((x + y) % 5) / 4.f * a, a};
    }
  }
  return Image::make(source, ColorProfile::named(NamedColorSpace::sRGB))->transformed(AffineTransform::translation(4, 4));
}

// A frame's bytes, row after row without padding.
std::vector<std::uint8_t> bytesOf(const Bitmap& frame) {
  std::vector<std::uint8_t> bytes;
  for (int y = 0; y < frame.height(); ++y) {
    const auto* row = reinterpret_cast<const std::uint8_t*>(frame.data() + y * frame.rowBytes());
    bytes.insert(bytes.end(), row, row + frame.width() * 4);
  }
  return bytes;
}

// A 32 × 24 view showing `image` at one pixel per point, shown with its
// first frame landed.
std::unique_ptr<RatioView<DisplayImageView>> viewShowing(const ImagePtr& image) {
  auto view = std::make_unique<RatioView<DisplayImageView>>(
      DisplayImageViewDrawer::make(serviceShowing(image), displayColorSpace(), false));
  view->ratio = 1;
  view->resize(32, 24);
  view->show();
  processEvents();
  finishFrame();
  return view;
}

// The frame of a view showing `image`, with the display profile choice
// `choice` in force.
Bitmap frameShown(const ImagePtr& image, const std::string& choice) {
  Shared<std::string>(SharedKey::preference(kDisplayColorProfilePreferenceKey), "").set(choice);
  Bitmap shown = viewShowing(image)->currentFrame();
  return shown;
}

// A wide-gamut monitor shows the rendered frame converted by lcms2 (within a
// code value); an sRGB monitor and no management show today's pixels.
TEST(DisplayImageView, FramesAreMatchedToTheDisplayProfile) {
  application();
  testing::TemporaryDirectory folder;
  const auto p3 = rgbProfileBytes(kDisplayP3Primaries);
  const auto srgb = rgbProfileBytes({{0.64, 0.33, 1}, {0.30, 0.60, 1}, {0.15, 0.06, 1}});
  const auto write = [&](const char* name, const std::vector<std::uint8_t>& bytes) {
    const auto file = folder.path() / name;
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return file.string();
  };
  const std::string p3File = write("Display P3.icc", p3);
  const std::string srgbFile = write("sRGB.icc", srgb);
  const std::string garbageFile = write("notes.icc", std::vector<std::uint8_t>(200, 7));

  const ImagePtr image = colourfulPicture();
  const Bitmap unmanaged = frameShown(image, kDisplayColorProfileNone);
  ASSERT_EQ(unmanaged.width(), 32);

  const auto today = bytesOf(unmanaged);
  EXPECT_EQ(bytesOf(frameShown(image, srgbFile)), today) << "an sRGB monitor is not matched";
  EXPECT_EQ(bytesOf(frameShown(image, garbageFile)), today) << "an unusable profile is not used";
  EXPECT_EQ(bytesOf(frameShown(image, folder.path().string() + "/absent.icc")), today);

  const auto matched = bytesOf(frameShown(image, p3File));
  const auto expected = lcmsMatched(unmanaged, p3);
  ASSERT_EQ(matched.size(), expected.size());
  int largest = 0, changed = 0;
  for (std::size_t i = 0; i < matched.size(); ++i) {
    largest = std::max(largest, std::abs(int(matched[i]) - int(expected[i])));
    changed += matched[i] != today[i];
    if (i % 4 == 3) {
      EXPECT_EQ(matched[i], today[i]) << "alpha is kept";
    }
  }
  EXPECT_LE(largest, 1);
  EXPECT_GT(changed, 200) << "a wide-gamut monitor gets other code values";
  // Outside the image the frame stays clear.
  EXPECT_EQ(matched[0], 0);
  EXPECT_EQ(matched[3], 0);

  // A view on screen follows a change of the setting with its next frame.
  Shared<std::string> choice(SharedKey::preference(kDisplayColorProfilePreferenceKey), "");
  choice.set(kDisplayColorProfileNone);
  const auto shown = viewShowing(image);
  auto& view = *shown;
  EXPECT_EQ(bytesOf(view.currentFrame()), today);
  choice.set(p3File);
  frameMainQueue()->run();
  processEvents();
  processEvents();
  finishFrame();
  EXPECT_TRUE(view.displayColorMatch());
  EXPECT_EQ(bytesOf(view.currentFrame()), matched);
  choice.set("");
}

// Runs the event loop until `condition` holds; false after 10 s.
bool eventually(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    processEvents();
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

constexpr const char* kFollowingX11 = "PELORA_FOLLOWING_X11";

// The view's part, in the process run under the X server: the monitor's
// own profile (no setting), the root window's _ICC_PROFILE set and removed
// by another client while the view stays open.
void followTheRootWindowProfile() {
  application();
  ASSERT_EQ(QGuiApplication::platformName().toStdString(), "xcb");
  Shared<std::string>(SharedKey::preference(kDisplayColorProfilePreferenceKey), "").set("");
  const auto shown = viewShowing(colourfulPicture());
  auto& view = *shown;
  ASSERT_FALSE(view.displayColorMatch()) << "the new X server has a profile already";
  // What pictures painted on the screen are matched with, asked once.
  EXPECT_FALSE(rememberedDisplayColorMatch(view.screen()));
  const auto today = bytesOf(view.currentFrame());
  const auto p3 = rgbProfileBytes(kDisplayP3Primaries);
  const auto expected = lcmsMatched(view.currentFrame(), p3);
  const std::int64_t framesBefore = view.framesFinished();

  xcb_connection_t* other = xcb_connect(nullptr, nullptr);
  ASSERT_FALSE(xcb_connection_has_error(other));
  const char name[] = "_ICC_PROFILE";
  xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(other, xcb_intern_atom(other, 0, sizeof name - 1, name), nullptr);
  ASSERT_NE(atom, nullptr);
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
  // Each request waited for, so that the server has done it (and the
  // connection's end loses none).
  EXPECT_EQ(xcb_request_check(other, xcb_change_property_checked(other, XCB_PROP_MODE_REPLACE, root, atom->atom,
                                                                 XCB_ATOM_CARDINAL, 8,
                                                                 static_cast<std::uint32_t>(p3.size()), p3.data())),
            nullptr);
  EXPECT_TRUE(eventually([&] { return view.displayColorMatch() != nullptr; })) << "the new profile was not followed";
  EXPECT_TRUE(rememberedDisplayColorMatch(view.screen())) << "pictures are still painted unmatched";
  processEvents();
  processEvents();
  finishFrame();
  EXPECT_GT(view.framesFinished(), framesBefore);
  const auto matched = bytesOf(view.currentFrame());
  ASSERT_EQ(matched.size(), expected.size());
  int largest = 0, changed = 0;
  for (std::size_t i = 0; i < matched.size(); ++i) {
    largest = std::max(largest, std::abs(int(matched[i]) - int(expected[i])));
    changed += matched[i] != today[i];
  }
  EXPECT_LE(largest, 1);
  EXPECT_GT(changed, 200) << "the open view still shows sRGB pixels";

  // Removed: sRGB again, today's exact pixels.
  EXPECT_EQ(xcb_request_check(other, xcb_delete_property_checked(other, root, atom->atom)), nullptr);
  std::free(atom);
  xcb_disconnect(other);
  EXPECT_TRUE(eventually([&] { return view.displayColorMatch() == nullptr; })) << "the removal was not followed";
  EXPECT_FALSE(rememberedDisplayColorMatch(view.screen()));
  processEvents();
  processEvents();
  finishFrame();
  EXPECT_EQ(bytesOf(view.currentFrame()), today);
}

// colord's part, in the process run under the X server with a bus of its
// own as the system bus: the test owns colord's name there and sends its
// signals. A device's or profile's change makes the followers look again
// (changes close together once); other signals do not.
void followColordSignals() {
  application();
  QDBusConnection bus = QDBusConnection::systemBus();
  ASSERT_TRUE(bus.isConnected());
  const QString colord = QStringLiteral("org.freedesktop.ColorManager");
  ASSERT_TRUE(bus.registerService(colord));
  int looks = 0;
  const auto following = followMonitorProfiles([&] { ++looks; });
  ASSERT_TRUE(following);
  const auto send = [&](const QString& path, const QString& interface, const QString& name) {
    QDBusMessage signal = QDBusMessage::createSignal(path, interface, name);
    if (interface == colord) signal << QVariant::fromValue(QDBusObjectPath("/org/freedesktop/ColorManager/devices/xrandr_screen"));
    ASSERT_TRUE(bus.send(signal));
  };
  struct Case {
    const char* path;
    const char* interface;
    const char* name;
    int looks;  // after it
  };
  for (const Case& c : {Case{"/org/freedesktop/ColorManager", "org.freedesktop.ColorManager", "DeviceChanged", 1},
                        Case{"/org/freedesktop/ColorManager/devices/xrandr_screen", "org.freedesktop.ColorManager.Device",
                             "Changed", 2},
                        Case{"/org/freedesktop/ColorManager", "org.freedesktop.ColorManager", "SensorAdded", 2},
                        Case{"/org/freedesktop/ColorManager", "org.freedesktop.ColorManager", "ProfileChanged", 3}}) {
    SCOPED_TRACE(c.name);
    send(c.path, c.interface, c.name);
    EXPECT_TRUE(eventually([&] { return looks >= c.looks; }));
    // Nothing more comes of it.
    const auto settle = std::chrono::steady_clock::now() + 300ms;
    while (std::chrono::steady_clock::now() < settle) processEvents();
    EXPECT_EQ(looks, c.looks);
  }
  // Two changes close together are looked at once.
  send("/org/freedesktop/ColorManager", colord, "DeviceChanged");
  send("/org/freedesktop/ColorManager", colord, "ProfileChanged");
  EXPECT_TRUE(eventually([&] { return looks >= 4; }));
  const auto settle = std::chrono::steady_clock::now() + 300ms;
  while (std::chrono::steady_clock::now() < settle) processEvents();
  EXPECT_EQ(looks, 4);
}

// Runs the test `name` of this program again, in a process of its own on
// an X server of its own (Xvfb, on the first free display) with `bus` as its
// system bus; its output when it fails.
void runUnderOwnXServer(const char* name, const std::string& bus) {
  testing::AnnouncingServer server({"/usr/bin/Xvfb", "-displayfd", "{fd}", "-nolisten", "tcp", "-screen", "0", "320x240x24"});
  ASSERT_FALSE(server.announced.empty()) << "Xvfb did not start";
  char self[4096] = {};
  ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
  const std::string command = std::string("DISPLAY=:") + server.announced + " QT_QPA_PLATFORM=xcb " + kFollowingX11 +
                              "=1 DBUS_SYSTEM_BUS_ADDRESS='" + bus + "' '" + self + "' --gtest_filter=" + name + " 2>&1";
  std::string output;
  FILE* child = ::popen(command.c_str(), "r");
  ASSERT_NE(child, nullptr);
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, child)) output += buffer;
  const int status = ::pclose(child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
  EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

// On X11 an open view follows the monitor's profile as it changes, with no
// colord to ask.
TEST(DisplayImageView, AnOpenViewFollowsTheX11MonitorProfile) {
  if (std::getenv(kFollowingX11)) return followTheRootWindowProfile();
  if (!std::filesystem::exists("/usr/bin/Xvfb")) GTEST_SKIP() << "Xvfb is not installed (xvfb)";
  runUnderOwnXServer("DisplayImageView.AnOpenViewFollowsTheX11MonitorProfile", "unix:path=/nonexistent");
}

// colord's change signals are followed too.
TEST(MonitorProfiles, ColordChangeSignalsAreFollowed) {
  if (std::getenv(kFollowingX11)) return followColordSignals();
  if (!std::filesystem::exists("/usr/bin/Xvfb") || !std::filesystem::exists("/usr/bin/dbus-daemon")) {
    GTEST_SKIP() << "Xvfb or dbus-daemon is not installed (xvfb, dbus-daemon)";
  }
  testing::TemporaryDirectory folder;
  testing::AnnouncingServer bus({"/usr/bin/dbus-daemon", "--session", "--nofork", "--nopidfile",
                        "--address=unix:path=" + (folder.path() / "bus").string(), "--print-address={fd}"});
  ASSERT_FALSE(bus.announced.empty()) << "dbus-daemon did not start";
  runUnderOwnXServer("MonitorProfiles.ColordChangeSignalsAreFollowed", bus.announced);
}

}  // namespace
}  // namespace pelora
