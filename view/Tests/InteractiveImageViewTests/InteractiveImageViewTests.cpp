/*
 * Drives the interactive image view as a user would, with synthesised mouse and wheel events, and
 * checks the model, the shared preference and the drawn frames that follow. Photo bundles model
 * and view for a test: the view measures the canvas, the model turns it into layouts, and frames
 * are rendered off the main thread. Their results come back through a test main queue, so they
 * land only when a test runs it. Animation time is likewise moved by hand, and a gated generator
 * holds its image back until told.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>

#include <QAnimationDriver>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTest>
#include <QWheelEvent>

#include "Dependencies/BuiltinDependencies.h"
#include "DisplayImage/DisplayImageGenerators.h"
#include "ImageEngine/ColorProfile.h"
#include "InteractiveImageView/InteractiveImageView.h"
#include "IssueReporting/IssueReporting.h"
#include "TiledDisplayView/DisplayImageView.h"

namespace pelora {
namespace {

using namespace std::chrono_literals;
using Pointer = ImageInteractionPointer;

// Two device pixels per point, as on the displays the examples assume.
QApplication& application() {
  // QApplication keeps referring to argc and argv for its whole life, so they are static. The
  // application itself is never deleted.
  static int argc = 1;
  static char name[] = "InteractiveImageViewTests";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Read while QApplication is constructed, so it has to be set before the static below is first
  // initialised.
  qputenv("QT_SCALE_FACTOR", "2");
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// Queued work stands still until a test calls run() on this. Callers use the result unchecked, so
// the main queue dependency has to be a TestScheduler here.
std::shared_ptr<TestScheduler> mainQueue() {
  return std::dynamic_pointer_cast<TestScheduler>(dependency<MainQueueKey>());
}

// A 400 × 300 pattern standing for a 4000 × 3000 photo: four coloured
// quadrants, so a grab shows where the photo lies.
ImagePtr pattern() {
  Bitmap bitmap(PixelFormat::rgba8, 400, 300);
  for (int y = 0; y < 300; ++y) {
    auto* row = reinterpret_cast<std::uint8_t*>(bitmap.mutableData() + y * bitmap.rowBytes());
    for (int x = 0; x < 400; ++x) {
      // Row 0 is the top. Clockwise from the top left the quadrants are (40, 60, 220), (230, 60,
      // 60), (230, 200, 220) and (40, 200, 60).
      const bool right = x >= 200;
      const bool bottom = y >= 150;
      row[4 * x + 0] = right ? 230 : 40;
      row[4 * x + 1] = bottom ? 200 : 60;
      row[4 * x + 2] = (right != bottom) ? 60 : 220;
      row[4 * x + 3] = 255;
    }
  }
  return Image::make(std::move(bitmap), ColorProfile::named(NamedColorSpace::sRGB));
}

// One photo on screen, with the shared values its model works on. The default generator's 0.1 is
// the pattern's size over the photo's, 400 / 4000, so a pattern of another size needs another
// scale.
struct Photo {
  Shared<ImageScalePreference> preference{ImageScalePreference()};
  Shared<double> renderScale{0.0};
  std::shared_ptr<InteractiveImageModel> model;
  std::unique_ptr<InteractiveImageView> view;

  explicit Photo(DisplayImageGeneratorPtr generator = std::make_shared<StaticDisplayImageGenerator>(pattern(), 0.1),
                 Size content = {4000, 3000}) {
    application();
    model = std::make_shared<InteractiveImageModel>(ImageContent{content}, preference, renderScale,
                                                    std::move(generator));
    view = std::make_unique<InteractiveImageView>(model);
    view->resize(1000, 800);
    view->show();
    // The canvas is measured from the shown widget, so exposure and the events behind it are
    // handled before a test reads any state.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    QApplication::processEvents();
  }
  ~Photo() {
    // The view goes first, while the model it was built on is still held here.
    view.reset();
    model.reset();
  }

  ImageInteractionView* surface() const { return view->interactionView(); }
  const ImageInteraction& interaction() const { return model->interaction.get(); }
  Size offset() const { return model->currentRegularLayout.get().offset; }

  // Lands every frame asked for so far, rendered off the main thread.
  void finishFrame() const {
    // Frames finish on other threads and queue their landing on the main queue. Wait for such a
    // job, run it, and repeat until none is in flight; the last run and event pass deal with what
    // is left over. A timeout returns from this function only, and the calling test goes on.
    QApplication::processEvents();
    while (model->drawer->hasFramesInFlight()) {
      ASSERT_TRUE(mainQueue()->waitForPending(10s));
      mainQueue()->run();
    }
    mainQueue()->run();
    QApplication::processEvents();
  }
  void grab(const char* name) const {
    finishFrame();
    const QImage image = view->grab().toImage();
    // Pictures are written only when the variable names a directory; the frame is finished and
    // grabbed either way.
    if (const QByteArray dir = qgetenv("PELORA_GRAB_DIR"); !dir.isEmpty()) {
      image.save(QDir(QString::fromUtf8(dir)).filePath(QString::fromUtf8(name) + ".png"));
    }
  }
  void hover(QPoint p) const { QTest::mouseMove(surface(), p); }
  void click(QPoint p) const { QTest::mouseClick(surface(), Qt::LeftButton, {}, p); }
  void wheel(QPoint pixelDelta, QPoint angleDelta) const {
    QWheelEvent event(QPointF(500, 400), surface()->mapToGlobal(QPointF(500, 400)), pixelDelta, angleDelta,
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(surface(), &event);
  }
};

// Where a content point lies, in points.
QPointF viewPlaced(const Photo& photo, Point contentPoint) {
  // Content points are fractions of the content rectangle: in the fit view (0.5, 0.5) gives (50 +
  // 450, 63 + 337.5).
  const Rect r = *photo.surface()->contentRect();
  return {r.x + contentPoint.x * r.width, r.y + contentPoint.y * r.height};
}

TEST(ImageInteractionView, PointerTable) {
  const ImageScale inset = ImageScale::InsetOfCanvas::small();
  const ImageScale zoomed = ImageScale::native();
  struct Row {
    ImageScale scale;
    bool down, panning, over;
    Pointer pointer;
  };
  // At an inset scale only being over the image counts; button and panning do not. Zoomed in, a
  // held button gives the closed hand once panning and the zoom-out pointer before that. With no
  // button held, panning is ignored and the place decides: open hand over the image, zoom-out
  // beside it.
  const std::vector<Row> rows{
      {inset, false, false, true, Pointer::zoomIn},   {inset, true, true, true, Pointer::zoomIn},
      {inset, false, false, false, Pointer::arrow},   {inset, true, false, false, Pointer::arrow},
      {zoomed, true, false, true, Pointer::zoomOut},  {zoomed, true, false, false, Pointer::zoomOut},
      {zoomed, true, true, false, Pointer::closedHand}, {zoomed, true, true, true, Pointer::closedHand},
      {zoomed, false, false, true, Pointer::openHand}, {zoomed, false, true, true, Pointer::openHand},
      {zoomed, false, false, false, Pointer::zoomOut},
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    EXPECT_EQ(imageInteractionPointer(r.scale, r.down, r.panning, r.over), r.pointer) << "row " << i;
  }
}

TEST(InteractiveImageView, MeasuresTheCanvasAndLaysTheImageOut) {
  Photo photo;
  const ImageInteraction& interaction = photo.interaction();
  ASSERT_TRUE(interaction.canvas);
  EXPECT_EQ(*interaction.canvas, (ImageCanvas{{1000, 800}, {}, 2}));
  EXPECT_EQ(photo.offset(), (Size{50, 63}));
  // At 0.45 the photo is 1800 × 1350 pixels on a 2000 × 1600 drawable, which leaves 100 and 125 on
  // each side. The regular offset halves that to points and rounds 62.5 up to 63.
  EXPECT_EQ(photo.model->currentFlippedLayout.get(), (ImageLayout::Calculation{{100, 125}, 0.45}));
  EXPECT_EQ(*photo.surface()->contentRect(), (Rect{50, 63, 900, 675}));
  EXPECT_DOUBLE_EQ(photo.renderScale.get(), 0.45);
  EXPECT_TRUE(photo.model->drawer->service->mayRenderToView.get());
  photo.grab("InteractiveImageView-fit");
  // The frame is the drawable, 2000 × 1600 pixels, with the photo inside
  // (columns 100 … 1899, rows 125 … 1474) and clear around it.
  const Bitmap& frame = photo.view->displayView()->currentFrame();
  ASSERT_EQ(frame.width(), 2000);
  auto alpha = [&](int x, int y) { return std::to_integer<int>(frame.data()[y * frame.rowBytes() + 4 * x + 3]); };
  // The pairs straddle the left edge at column 100 and the top edge at row 125.
  EXPECT_EQ(alpha(98, 800), 0);
  EXPECT_EQ(alpha(102, 800), 255);
  EXPECT_EQ(alpha(1000, 124), 0);
  EXPECT_EQ(alpha(1000, 130), 255);

  // A content view sits on the content rectangle; the debug overlay marks
  // the anchored content point in red.
  auto* content = new QWidget;
  photo.surface()->setContentWidget(content);
  EXPECT_EQ(content->geometry(), QRect(50, 63, 900, 675));
  photo.surface()->setShowDebugInfo(true);
  photo.grab("InteractiveImageView-debug");
  const QImage debug = photo.view->grab().toImage();
  EXPECT_EQ(debug.pixelColor(1000, 800), QColor(Qt::red));  // the centre, in device pixels
  photo.surface()->setShowDebugInfo(false);

  // Insets shrink the content area; the drawing area stays the widget.
  photo.view->setSafeAreaInsets(QMargins(0, 52, 0, 0));
  // 800 - 52 = 748. The inset is kept through the resize below, giving 500 - 52 = 448.
  EXPECT_EQ(*photo.interaction().canvas, (ImageCanvas{{1000, 748}, {52, 0, 0, 0}, 2}));
  photo.view->resize(600, 500);
  EXPECT_EQ(photo.interaction().canvas->contentAreaSize, (Size{600, 448}));
}

TEST(InteractiveImageView, ClicksZoomAboutThePointerAndBack) {
  Photo photo;
  const ImageInteraction fit = photo.interaction();

  // Beside the image: the arrow, and a click does nothing.
  photo.hover({20, 20});
  EXPECT_EQ(photo.surface()->pointer(), Pointer::arrow);
  photo.click({20, 20});
  EXPECT_EQ(photo.interaction(), fit);
  EXPECT_EQ(photo.preference.get(), ImageScalePreference());

  // On the image: zoom in with the clicked content point under the pointer.
  photo.hover({300, 200});
  EXPECT_EQ(photo.surface()->pointer(), Pointer::zoomIn);
  const Rect before = *photo.surface()->contentRect();
  // Recorded before the click, since zooming moves the rectangle: (300 - 50) / 900 = 0.278 across
  // and (200 - 63) / 675 = 0.203 down.
  const Point clicked{(300 - before.x) / before.width, (200 - before.y) / before.height};
  photo.click({300, 200});
  EXPECT_EQ(photo.preference.get().scaleMode, ImageScalePreference::ScaleMode::scaleOfContent);
  EXPECT_EQ(photo.interaction().imageScale(), ImageScale::native());
  const QPointF after = viewPlaced(photo, clicked);
  EXPECT_LE(std::abs(after.x() - 300), 0.5);  // within a device pixel
  EXPECT_LE(std::abs(after.y() - 200), 0.5);
  EXPECT_DOUBLE_EQ(photo.renderScale.get(), 1);
  EXPECT_EQ(photo.surface()->pointer(), Pointer::openHand);
  photo.grab("InteractiveImageView-zoomed");

  // Zoomed, a click anywhere zooms out and recentres.
  photo.click({990, 790});
  EXPECT_EQ(photo.preference.get().scaleMode, ImageScalePreference::ScaleMode::insetOfCanvas);
  EXPECT_EQ(photo.interaction().imagePosition, ImagePosition::center());
  EXPECT_EQ(photo.offset(), (Size{50, 63}));
  EXPECT_DOUBLE_EQ(photo.renderScale.get(), 0.45);

  // A press that moves 1 point is a click.
  QTest::mousePress(photo.surface(), Qt::LeftButton, {}, {400, 300});
  // One point stays below the distance that turns a press into a drag; the drag test moves 3
  // points and does pan.
  QTest::mouseMove(photo.surface(), {401, 300});
  QTest::mouseRelease(photo.surface(), Qt::LeftButton, {}, {401, 300});
  EXPECT_EQ(photo.interaction().imageScale(), ImageScale::native());
}

TEST(InteractiveImageView, DragsPanOnlyWhileZoomed) {
  Photo photo;
  const ImageInteraction fit = photo.interaction();
  QTest::mousePress(photo.surface(), Qt::LeftButton, {}, {400, 300});
  EXPECT_TRUE(photo.surface()->isMouseDown());
  for (int step = 1; step <= 5; ++step) {
    // At an inset scale a drag neither pans nor, on release, counts as a click, so the view ends
    // as it began.
    QTest::mouseMove(photo.surface(), {400 + 10 * step, 300 + 5 * step});
    EXPECT_EQ(photo.surface()->pointer(), Pointer::zoomIn);
    EXPECT_FALSE(photo.surface()->draggingInitialOffset());
  }
  QTest::mouseRelease(photo.surface(), Qt::LeftButton, {}, {450, 325});
  EXPECT_FALSE(photo.surface()->isMouseDown());
  EXPECT_EQ(photo.interaction(), fit);

  photo.click({400, 300});
  ASSERT_EQ(photo.interaction().imageScale(), ImageScale::native());
  const Rect zoomed = *photo.surface()->contentRect();
  // The pan takes hold at the first move that counts as a drag, 3 points along, so the content
  // point to follow is the one under 403 and not the one under the press at 400.
  const Point grabbed{(403 - zoomed.x) / zoomed.width, (300 - zoomed.y) / zoomed.height};
  QTest::mousePress(photo.surface(), Qt::LeftButton, {}, {400, 300});
  EXPECT_EQ(photo.surface()->pointer(), Pointer::zoomOut);
  for (int step = 0; step <= 6; ++step) {
    const QPoint at(403 + 20 * step, 300 - 15 * step);
    QTest::mouseMove(photo.surface(), at);
    EXPECT_TRUE(photo.surface()->draggingInitialOffset());
    EXPECT_EQ(photo.surface()->pointer(), Pointer::closedHand);
    const QPointF under = viewPlaced(photo, grabbed);
    EXPECT_LE(std::abs(under.x() - at.x()), 0.5) << step;
    EXPECT_LE(std::abs(under.y() - at.y()), 0.5) << step;
  }
  QTest::mouseRelease(photo.surface(), Qt::LeftButton, {}, {523, 210});
  EXPECT_FALSE(photo.surface()->draggingInitialOffset());
  EXPECT_EQ(photo.surface()->pointer(), Pointer::openHand);
  // Releasing the drag records a touch at its end: (403 + 120) / 1000 and (300 - 90) / 800.
  EXPECT_EQ(photo.interaction().lastTouchedPosition.canvasPoint, (Point{0.523, 210.0 / 800}));
  // Still zoomed: the drag was no click.
  EXPECT_EQ(photo.interaction().imageScale(), ImageScale::native());
}

TEST(InteractiveImageView, ScrollingPansWhileZoomedAndHovering) {
  Photo photo;
  photo.hover({500, 400});
  const Point fitPoint = photo.interaction().imagePosition.canvasPoint;
  photo.wheel({100, -50}, {0, 0});
  EXPECT_EQ(photo.interaction().imagePosition.canvasPoint, fitPoint);  // fit views do not pan

  photo.click({500, 400});
  struct Case {
    QPoint pixels, angle;
    Point step;
  };
  // The expected steps are the pixel delta over 1000 on both axes: -50 gives -0.05, where the
  // 800-point height would give -0.0625. Without a pixel delta, one wheel notch of 120 counts as
  // 10, so -0.01.
  for (const Case& c : {Case{{100, -50}, {0, 0}, {0.1, -0.05}}, Case{{}, {0, -120}, {0, -0.01}}}) {
    const Point before = photo.interaction().imagePosition.canvasPoint;
    photo.wheel(c.pixels, c.angle);
    const Point after = photo.interaction().imagePosition.canvasPoint;
    EXPECT_NEAR(after.x - before.x, c.step.x, 1e-12);
    EXPECT_NEAR(after.y - before.y, c.step.y, 1e-12);
  }
  // After the pointer leaves, the same scroll is ignored even though the view is still zoomed.
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(photo.surface(), &leave);
  const Point resting = photo.interaction().imagePosition.canvasPoint;
  photo.wheel({100, -50}, {0, 0});
  EXPECT_EQ(photo.interaction().imagePosition.canvasPoint, resting);
}

TEST(InteractiveImageView, PreferenceChangesFromOutsideBecomeTheScale) {
  Photo photo;
  photo.preference.set(ImageScalePreference(ImageScale::scaleOfContent(2)));
  // The change reaches the model by way of the main queue, so the queue has to run before the
  // scale is read.
  mainQueue()->run();
  EXPECT_EQ(photo.interaction().imageScale(), ImageScale::scaleOfContent(2));
  EXPECT_DOUBLE_EQ(photo.renderScale.get(), 2);
  photo.preference.set(ImageScalePreference(ImageScale::fill()));
  mainQueue()->run();
  EXPECT_TRUE(photo.interaction().imageScale().isFillWindow());
  // Fill takes the larger factor: 1600 / 3000 = 0.533 over 2000 / 4000 = 0.5.
  EXPECT_DOUBLE_EQ(photo.renderScale.get(), 800.0 / 1500);  // the height fills
}

TEST(InteractiveImageModel, TooSmallCanvasOrContentDrawsNothing) {
  struct Case {
    Size content;
    ImageCanvas canvas;
  };
  // The limit applies to the drawing area and to the content, and 10 is still too small. The
  // second canvas has a content area 4 high and reaches 10 with its insets of 3 + 3; further down,
  // 5 + 3 + 3 = 11 passes.
  const std::vector<Case> cases{
      {{4000, 3000}, {{10, 800}, {}, 2}},
      {{4000, 3000}, {{500, 4}, {3, 0, 3, 0}, 2}},
      {{10, 3000}, {{1000, 800}, {}, 2}},
      {{4000, 10}, {{1000, 800}, {}, 2}},
  };
  for (const Case& c : cases) {
    InteractiveImageModel model(ImageContent{c.content}, Shared<ImageScalePreference>(), Shared<double>(0.0), nullptr);
    model.setCanvas(c.canvas);
    ExpectedIssues issue("Canvas or content size is too small to display.");
    model.updateLayouts();
    EXPECT_EQ(issue.matched(), 1);
    EXPECT_FALSE(model.drawer->service->mayRenderToView.get());
    EXPECT_EQ(model.currentRegularLayout.get(), ImageLayout::Calculation{});
  }
  // 11 on each side is enough.
  InteractiveImageModel model(ImageContent{{11, 11}}, Shared<ImageScalePreference>(), Shared<double>(0.0), nullptr);
  model.setCanvas(ImageCanvas{{5, 5}, {3, 3, 3, 3}, 1});
  model.updateLayouts();
  EXPECT_TRUE(model.drawer->service->mayRenderToView.get());
  // Losing the content turns drawing off and keeps the last layout.
  const ImageLayout::Calculation last = model.currentRegularLayout.get();
  model.reset();
  model.updateLayouts();
  EXPECT_FALSE(model.drawer->service->mayRenderToView.get());
  EXPECT_EQ(model.currentRegularLayout.get(), last);
}

TEST(InteractiveImageModel, ContentPlaceholderAndState) {
  InteractiveImageModel model(ImageContent{{4000, 2000}}, Shared<ImageScalePreference>(), Shared<double>(0.0),
                              nullptr);
  DisplayImageGeneratorService& service = *model.drawer->service;
  EXPECT_FALSE(model.hasGenerator());
  model.setCanvas(ImageCanvas{{1000, 800}, {}, 2});
  service.setDidRenderToView(true);
  // The same size keeps the rendered flag; a new size clears it, even one that differs by a single
  // pixel.
  model.setContent(ImageContent{{4000, 2000}});
  EXPECT_TRUE(model.didRenderToView());
  model.setContent(ImageContent{{4000, 2001}});
  EXPECT_FALSE(model.didRenderToView());

  model.setContent(ImageContent{{4000, 2000}});
  // The larger of 4000 / 400 = 10 and 2000 / 300 = 6.7 is used, so the placeholder covers the
  // content and the surplus height is cropped. Its image scale of 1 says that it is now measured
  // in content pixels.
  model.setPlaceholder(Image::constant({1, 0, 0, 1})->croppedTo({0, 0, 400, 300}));
  ASSERT_TRUE(service.placeholderDisplayImage());
  EXPECT_EQ(service.placeholderDisplayImage()->imageScale, 1);
  const ImagePtr& placeholder = service.placeholderDisplayImage()->ciImage;
  EXPECT_EQ(placeholder->extent(), (Rect{0, 0, 4000, 2000}));
  // Scaled by 10 (to 4000 × 3000), then cropped.
  ASSERT_EQ(placeholder->kind(), Image::Kind::crop);
  EXPECT_EQ(placeholder->inputs()[0]->extent(), (Rect{0, 0, 4000, 3000}));
  model.setPlaceholder(nullptr);
  EXPECT_FALSE(service.placeholderDisplayImage());

  // An equal scale restores both positions; another magnification anchors
  // at the state's last touched position.
  const InteractionState state{ImagePosition{{0.2, 0.3}, {0.4, 0.5}}, ImagePosition{{0.6, 0.7}, {0.8, 0.9}},
                               ImageScale::InsetOfCanvas::small()};
  model.setInteractionState(state);
  EXPECT_EQ(model.interactionState(), state);
  model.setInteractionState({state.imagePosition, state.lastTouchedPosition, ImageScale::native()});
  EXPECT_EQ(model.interactionState().imagePosition, state.lastTouchedPosition);

  model.setGenerator(std::make_shared<StaticDisplayImageGenerator>(pattern(), 1));
  EXPECT_TRUE(model.hasGenerator());
  model.reset();
  EXPECT_FALSE(model.hasGenerator());
  EXPECT_FALSE(model.interaction.get().content);
}

TEST(InteractiveImageView, ChangesThatKeepTheRoundedLayoutsNotifyNobody) {
  Photo photo;
  // Frames still pending would otherwise be counted as the result of the nudge.
  photo.finishFrame();
  const std::int64_t frames = photo.view->displayView()->framesDrawn();
  int notified = 0;
  std::vector<ObservationToken> tokens;
  DisplayImageGeneratorService& service = *photo.model->drawer->service;
  for (auto* layout : {&photo.model->currentRegularLayout, &photo.model->currentFlippedLayout}) {
    tokens.push_back(layout->observe([&] { ++notified; }));
  }
  tokens.push_back(service.offset.observe([&] { ++notified; }));
  tokens.push_back(service.scale.observe([&] { ++notified; }));
  int renderScaleWrites = 0;
  const SharedSubscription subscription = photo.renderScale.observe([&](const double&) { ++renderScaleWrites; });

  ImageInteraction nudged = photo.interaction();
  // 0.000001 × 1000 is a thousandth of a point, lost when the offsets are rounded.
  nudged.imagePosition.canvasPoint.x += 1e-6;
  photo.model->interaction.set(nudged);
  QApplication::processEvents();
  mainQueue()->run();
  EXPECT_EQ(notified, 0);
  EXPECT_EQ(renderScaleWrites, 0);
  EXPECT_EQ(photo.view->displayView()->framesDrawn(), frames);

  nudged.imagePosition.canvasPoint.x += 0.01;  // 10 points
  photo.model->interaction.set(nudged);
  QApplication::processEvents();
  EXPECT_EQ(notified, 3);  // both layouts and the offset; the scale stays
  EXPECT_EQ(photo.view->displayView()->framesDrawn(), frames + 1);
  photo.finishFrame();
}

// Animation time that moves only when the test says so.
class TestAnimationDriver final : public QAnimationDriver {
 public:
  // Lets newly started animations register first.
  void advanceBy(qint64 milliseconds) {
    QApplication::processEvents();
    // advance() has Qt read elapsed(), so the time has to move first.
    time_ += milliseconds;
    advance();
  }
  qint64 elapsed() const override { return time_; }

 private:
  qint64 time_ = 0;
};

// Waits in the background until the test opens it.
class GatedGenerator final : public AsyncDisplayImageGenerating {
 public:
  // Gives nothing at once, so the image can come only from generateAsync, which blocks its thread
  // until open(). The stop token is not consulted there, so a test has to open the gate even when
  // it no longer wants the image.
  std::optional<DisplayImage> generate(const DisplayImageConfig&) const override { return std::nullopt; }
  std::optional<DisplayImage> generateAsync(const DisplayImageConfig&, std::stop_token) const override {
    std::unique_lock lock(mutex_);
    opened_.wait(lock, [&] { return open_; });
    return DisplayImage{0.1, pattern()};
  }
  DisplayImageGeneratorIdentity identity() const override { return DisplayImageGeneratorIdentity::of(1, 1); }
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    opened_.notify_all();
  }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable opened_;
  bool open_ = false;
};

// Runs the main queue until the background image has arrived.
void landGeneratedImage(const Photo& photo) {
  const auto& waiting = photo.model->drawer->service->isWaitingForOutputImage;
  // Other jobs may run before the image lands, so several rounds are allowed. The limit of 10 ends
  // the loop if it never comes, and callers check the flag themselves afterwards.
  for (int jobs = 0; waiting.get() && jobs < 10; ++jobs) {
    ASSERT_TRUE(mainQueue()->waitForPending(10s));
    mainQueue()->run();
  }
}

TEST(InteractiveImageView, TheSpinnerFadesInAfterHalfASecondWhileWaiting) {
  application();
  TestAnimationDriver driver;
  // Installed before the view exists, so that its animations run on this clock from the start, and
  // uninstalled after the views are gone.
  driver.install();
  auto generator = std::make_shared<GatedGenerator>();
  {
    Photo photo(generator);
    ASSERT_TRUE(photo.model->drawer->service->isWaitingForOutputImage.get());
    // Lets the animation register at time 0. With a delay of 500, nothing shows at 400, the fade
    // is under way at 600, and it is done by 900.
    driver.advanceBy(0);
    driver.advanceBy(400);
    EXPECT_EQ(photo.view->loadingOpacity(), 0);
    driver.advanceBy(200);
    EXPECT_GT(photo.view->loadingOpacity(), 0);
    EXPECT_LT(photo.view->loadingOpacity(), 1);
    driver.advanceBy(300);
    EXPECT_EQ(photo.view->loadingOpacity(), 1);
    photo.grab("InteractiveImageView-loading");

    // Opened before the photo is destroyed, since nothing else releases the waiting thread.
    generator->open();
    landGeneratedImage(photo);
    EXPECT_FALSE(photo.model->drawer->service->isWaitingForOutputImage.get());
    driver.advanceBy(1000);
    EXPECT_EQ(photo.view->loadingOpacity(), 0);
    photo.finishFrame();
  }
  {
    // Reduced motion: at once.
    auto gated = std::make_shared<GatedGenerator>();
    // Starting without a generator lets reduced motion be set before any waiting begins. The
    // driver is not advanced in this block, so the opacity has to jump by itself.
    Photo photo(nullptr);
    photo.view->setReducedMotion(true);
    photo.model->setGenerator(gated);
    QApplication::processEvents();
    EXPECT_EQ(photo.view->loadingOpacity(), 1);
    gated->open();
    landGeneratedImage(photo);
    EXPECT_FALSE(photo.model->drawer->service->isWaitingForOutputImage.get());
    EXPECT_EQ(photo.view->loadingOpacity(), 0);
    photo.finishFrame();
  }
  driver.uninstall();
}

}  // namespace
}  // namespace pelora
