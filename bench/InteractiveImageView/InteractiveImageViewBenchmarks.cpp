// Frame latency of the interactive image view, offscreen: a 6000 × 4000
// photo shown through its proxies of 1536 × 1024 and 3840 × 2560 pixels
// (RGBAh, in memory) in a view of 1280 × 800 points at two device pixels per
// point. Each line times one input event up to the finished frame handed to
// the widget, and reports its time as a multiple of the floor ("xFloor"): a
// memcpy of the frame's 2560 × 1600 × 4 bytes, measured in the same run.
//   PanStep:  one wheel event at 1:1 (goal on 8 cores: within 4× the floor);
//   ZoomStep: one click, from fit to 1:1 or back (goal: within 12×);
//   ZoomStepElsewhere: the same about changing points, so that zooming in
//   resamples what it shows.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include <QApplication>
#include <QTest>
#include <QWheelEvent>

#include "DisplayImage/DisplayImage.h"
#include "FeatureStoreQt/QtMainQueue.h"
#include "ImageEngine/ColorProfile.h"
#include "ImageEngine/ImageContext.h"
#include "InteractiveImageView/InteractiveImageView.h"
#include "TiledDisplayView/DisplayImageView.h"

namespace pelora {
namespace {

constexpr double kPhotoWidth = 6000;
constexpr double kPhotoHeight = 4000;
constexpr std::size_t kFrameBytes = std::size_t{2560} * 1600 * 4;

double floorSeconds = 0;

QApplication& application() {
  static int argc = 1;
  static char name[] = "InteractiveImageViewBenchmarks";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_SCALE_FACTOR", "2");
    auto* created = new QApplication(argc, argv);
    installQtMainQueue();
    return created;
  }();
  return *app;
}

// A photo-like picture: smooth gradients under a fine grid, so resampling
// has edges to work on.
ImagePtr picture() {
  Bitmap bitmap(PixelFormat::rgba8, 600, 400);
  for (int y = 0; y < 400; ++y) {
    auto* row = reinterpret_cast<std::uint8_t*>(bitmap.mutableData() + y * bitmap.rowBytes());
    for (int x = 0; x < 600; ++x) {
      const bool line = x % 25 == 0 || y % 25 == 0;
      row[4 * x + 0] = line ? 250 : static_cast<std::uint8_t>(x * 255 / 600);
      row[4 * x + 1] = line ? 250 : static_cast<std::uint8_t>(y * 255 / 400);
      row[4 * x + 2] = line ? 250 : 120;
      row[4 * x + 3] = 255;
    }
  }
  return Image::make(std::move(bitmap), ColorProfile::named(NamedColorSpace::sRGB));
}

struct Proxy {
  double scale;  // proxy pixels per photo pixel
  ImagePtr image;
};

// The proxies, rendered once by the engine into RGBAh bitmaps.
const std::vector<Proxy>& proxies() {
  static const std::vector<Proxy> made = [] {
    const ImageContext context;
    std::vector<Proxy> result;
    for (const double width : {1536.0, 3840.0}) {
      const double scale = width / kPhotoWidth;
      const double factor = width / 600;
      const ImagePtr scaled = picture()->clampedToExtent()->lanczosScaled(factor)->croppedTo(
          {0, 0, width, kPhotoHeight * scale});
      Bitmap pixels = context.createBitmap(scaled, scaled->extent(), PixelFormat::rgbah);
      result.push_back({scale, Image::make(std::move(pixels), nullptr)});
    }
    return result;
  }();
  return made;
}

// The smallest proxy at or above the output scale, else the largest; at once.
class ProxyGenerator final : public DisplayImageGenerating {
 public:
  std::optional<DisplayImage> generate(const DisplayImageConfig& config) const override {
    const Proxy& proxy = choose(config.outputScale);
    return DisplayImage{proxy.scale, proxy.image};
  }
  double imageScaleForOutputScale(double outputScale) const override { return choose(outputScale).scale; }
  DisplayImageGeneratorIdentity identity() const override { return DisplayImageGeneratorIdentity::of(1, 1); }

 private:
  static const Proxy& choose(double outputScale) {
    for (const Proxy& proxy : proxies()) {
      if (proxy.scale >= outputScale) return proxy;
    }
    return proxies().back();
  }
};

struct Viewer {
  Shared<ImageScalePreference> preference{ImageScalePreference()};
  Shared<double> renderScale{0.0};
  std::shared_ptr<InteractiveImageModel> model;
  std::unique_ptr<InteractiveImageView> view;

  Viewer() {
    application();
    model = std::make_shared<InteractiveImageModel>(ImageContent{{kPhotoWidth, kPhotoHeight}}, preference,
                                                    renderScale, std::make_shared<ProxyGenerator>());
    view = std::make_unique<InteractiveImageView>(model);
    view->resize(1280, 800);
    view->show();
    waitForFrame(0);
    settle();
    QTest::mouseMove(surface(), {640, 400});
  }

  ImageInteractionView* surface() const { return view->interactionView(); }
  std::int64_t finished() const { return view->displayView()->framesFinished(); }

  // Runs the event loop until a frame after `before` has been handed to the
  // widget and no other is on its way.
  void waitForFrame(std::int64_t before) const {
    while (finished() == before || model->drawer->hasFramesInFlight()) {
      QApplication::processEvents(QEventLoop::AllEvents);
    }
  }
  // Lets the widget paint what it was handed.
  static void settle() { QApplication::processEvents(QEventLoop::AllEvents); }
};

// Times each `step` up to its finished frame.
template <class Step>
void measureFrames(benchmark::State& state, Viewer& viewer, Step step) {
  double total = 0;
  std::int64_t count = 0;
  for (auto _ : state) {
    const std::int64_t before = viewer.finished();
    const auto start = std::chrono::steady_clock::now();
    step(count++);
    viewer.waitForFrame(before);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.PauseTiming();
    Viewer::settle();
    state.ResumeTiming();
  }
  if (floorSeconds > 0) state.counters["xFloor"] = total / static_cast<double>(state.iterations()) / floorSeconds;
}

void FrameCopyFloor(benchmark::State& state) {
  std::vector<std::byte> source(kFrameBytes, std::byte{1});
  std::vector<std::byte> target(kFrameBytes);
  double total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    std::memcpy(target.data(), source.data(), kFrameBytes);
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  floorSeconds = total / static_cast<double>(state.iterations());
}
BENCHMARK(FrameCopyFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1);

void PanStep(benchmark::State& state) {
  Viewer viewer;
  const std::int64_t before = viewer.finished();
  QTest::mouseClick(viewer.surface(), Qt::LeftButton, {}, {640, 400});  // to 1:1
  viewer.waitForFrame(before);
  Viewer::settle();
  measureFrames(state, viewer, [&](std::int64_t i) {
    // Back and forth, so the photo stays in view.
    const int dx = (i / 20) % 2 == 0 ? 40 : -40;
    QWheelEvent event(QPointF(640, 400), viewer.surface()->mapToGlobal(QPointF(640, 400)), QPoint(dx, 0),
                      QPoint(0, 0), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewer.surface(), &event);
  });
}
BENCHMARK(PanStep)->Unit(benchmark::kMillisecond)->UseRealTime();

void ZoomStep(benchmark::State& state) {
  Viewer viewer;
  measureFrames(state, viewer, [&](std::int64_t) {
    QTest::mouseClick(viewer.surface(), Qt::LeftButton, {}, {640, 400});
  });
}
BENCHMARK(ZoomStep)->Unit(benchmark::kMillisecond)->UseRealTime();

// Zooming in about ever other points of the photo, and out again: each
// zoom in resamples most of what it shows, each zoom out finds the fit
// ready.
void ZoomStepElsewhere(benchmark::State& state) {
  Viewer viewer;
  const std::vector<QPoint> points{{250, 150}, {1030, 650}, {1030, 150}, {250, 650}, {640, 400}};
  measureFrames(state, viewer, [&](std::int64_t i) {
    QTest::mouseClick(viewer.surface(), Qt::LeftButton, {}, points[static_cast<std::size_t>(i / 2) % points.size()]);
  });
}
BENCHMARK(ZoomStepElsewhere)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace pelora
