#include "TiledDisplayView/DisplayImageView.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "Concurrency/KeptThreads.h"
#include "Dependencies/BuiltinDependencies.h"
#include "IssueReporting/IssueReporting.h"
#include "TiledDisplayView/DisplayImageTiles.h"

namespace pelora {

const ColorProfileRef& displayColorSpace() {
  static const ColorProfileRef space = ColorProfile::named(NamedColorSpace::sRGB);
  return space;
}

const ImageContext& displayImageRenderContext() {
  static const ImageContext context([] {
    ImageContext::Options options;
    options.name = "DisplayImageViewDrawer";
    options.workingFormat = PixelFormat::rgbah;
    options.cacheIntermediates = false;
    options.highQualityDownsample = true;
    // The frame the photographer waits for: ahead of an import's work.
    options.interactive = true;
    return options;
  }());
  return context;
}

namespace {
// Resampled tiles kept per view: about four frames of 2560 × 1600 RGBA8.
constexpr std::size_t kTileBudgetBytes = std::size_t{64} << 20;
}  // namespace

// One frame on its way: the recipe, the buffer it is rendered into, and
// where it goes.
struct DisplayImageViewDrawer::Frame {
  ImagePtr image;
  // The display image and placement behind `image`, when there is one.
  std::optional<DisplayImageGeneratorService::ShownImage> shown;
  Bitmap pixels;
  std::shared_ptr<FrameDrawable> drawable;
  // Set when the frame was drawn while nothing had been shown: with the
  // service's count of resets at that moment.
  std::optional<std::uint64_t> marksRenderedAtResets;
  // The screen's matching, applied once the frame is rendered.
  std::shared_ptr<const DisplayColorMatch> match;
  // The generator generation of what the frame shows.
  std::uint64_t generation = 0;
  // The part of the frame that holds the picture, clear elsewhere, when known.
  std::optional<Rect> picture;
  // The part of `pixels` outside which they are clear already (a fresh
  // buffer's is empty, a recycled one's the picture it was shown with),
  // when known.
  std::optional<Rect> clearOutside;
};

namespace {

// The thread every display's frames render on, one for the process: started
// with the first drawer and kept while any drawer lives, so that no frame
// (the first of a display shown later, those of a photographer's keys
// seconds apart) needs a thread started for it, on a machine that may refuse
// one just then. Each frame renders in parallel on the engine's workers, so
// one thread keeps up with the displays on screen. Never destroyed: a drawer
// may go while the statics do.
KeptThreads& renderThreads() {
  static auto* const threads =
      new KeptThreads({.idleTimeout = std::chrono::milliseconds::max(), .maximumThreads = 1});
  return *threads;
}

// The drawers alive. The last one to go ends the render thread, so that the
// thread that used the engine's workers is gone before those are joined at
// exit.
std::mutex& drawersMutex() {
  static auto* const mutex = new std::mutex;
  return *mutex;
}
int drawersAlive = 0;

}  // namespace

// Renders one frame of its view at a time off the main thread; a frame asked
// for while one renders waits, and a newer one replaces it. Finished frames
// return through the main queue. The frames of every view take turns on the
// render thread, one frame at a time; when there is no render thread (the
// system refused it so far) and the system refuses it again, the frame
// renders on the thread that asks (the main thread) at once: a view draws
// only when asked, so a frame that waited for a thread would leave its
// picture missing until one ends somewhere else, and a thread the system
// refuses may not come for long. No render outlives its drawer: the drawer
// waits for its frame in flight.
struct DisplayImageViewDrawer::Renderer : std::enable_shared_from_this<Renderer> {
  std::mutex mutex;
  // Whether the waiting frames are handed to the render thread, or being
  // rendered, until none is left.
  bool bursting = false;
  // Whether a frame is being rendered and not yet handed over.
  bool rendering = false;
  bool stopping = false;
  std::condition_variable burstEnded;
  // The next frame to render: the newest asked for and not yet taken.
  std::optional<Frame> waiting;
  std::shared_ptr<Scheduler> mainQueue;
  ColorProfileRef colorSpace;
  std::weak_ptr<DisplayImageGeneratorService> service;
  // The generation of the newest presented frame; main thread only.
  std::shared_ptr<std::uint64_t> presentedGeneration = std::make_shared<std::uint64_t>(0);
  // Frames handed to the main queue and not presented yet.
  std::shared_ptr<std::atomic<int>> unpresented = std::make_shared<std::atomic<int>>(0);
  // Used by one render at a time.
  DisplayImageTiles tiles{displayImageRenderContext(), kTileBudgetBytes};

  void submit(Frame frame) {
    {
      std::lock_guard lock(mutex);
      waiting = std::move(frame);
      // The burst under way takes it.
      if (bursting) return;
      bursting = true;
    }
    renderSoon();
  }

  // Hands the waiting frame to the render thread, behind the frames of the
  // other views queued there, and the next one after it in turn; renders
  // them here when there is no such thread and the system refuses one.
  void renderSoon() {
    if (renderThreads().run([self = shared_from_this()] {
          if (self->renderNextFrame()) self->renderSoon();
        }))
      return;
    while (renderNextFrame()) {
    }
  }

  // Renders the waiting frame; answers whether another waits, else the
  // burst has ended.
  bool renderNextFrame() noexcept {
    std::unique_lock lock(mutex);
    if (waiting && !stopping) {
      Frame frame = std::move(*waiting);
      waiting.reset();
      rendering = true;
      lock.unlock();
      render(frame);
      lock.lock();
      // Handed over under the lock: while `rendering` reads true a
      // delivery is still to come, and once it reads false it has been.
      deliver(std::move(frame));
      rendering = false;
      if (waiting && !stopping) return true;
    }
    bursting = false;
    burstEnded.notify_all();
    return false;
  }

  // Drops the waiting frame and waits for the one in flight.
  void finish() {
    std::unique_lock lock(mutex);
    waiting.reset();
    stopping = true;
    burstEnded.wait(lock, [this] { return !bursting; });
  }

  // Frames come matched to the screen's profile, if it has one. Every step
  // (the render, the tiles' copies, the matching) takes oneTBB's workers
  // as the render does, ahead of an import's loops.
  void render(Frame& frame) {
    displayImageRenderContext().execute([&] { renderSteps(frame); });
  }

  void renderSteps(Frame& frame) {
    if (frame.shown && frame.image && !frame.image->extent().isEmpty()) {
      try {
        // Resampled pixels are kept between frames: a pan only moves them.
        frame.picture = tiles.draw(frame.shown->image, frame.shown->config, frame.pixels.mutableView(), colorSpace,
                                   frame.match.get(), frame.clearOutside);
        return;
      } catch (const std::exception&) {
        // Presented cleared, as below.
      }
    }
    std::memset(frame.pixels.mutableData(), 0, frame.pixels.byteCount());
    frame.picture = Rect{};
    if (!frame.image || frame.image->extent().isEmpty() || frame.shown) return;
    frame.picture.reset();
    try {
      // The output image is in drawable pixels, origin at the bottom left.
      const Rect bounds{0, 0, static_cast<double>(frame.pixels.width()), static_cast<double>(frame.pixels.height())};
      if (frame.match) {
        frame.match->render(displayImageRenderContext(), frame.image, bounds, frame.pixels.mutableView(), colorSpace);
      } else {
        displayImageRenderContext().render(frame.image, bounds, frame.pixels.mutableView(), colorSpace);
      }
    } catch (const std::exception&) {
      // A failed render still presents the cleared frame.
    }
  }

  void deliver(Frame frame) {
    ++*unpresented;
    try {
      mainQueue->enqueue([frame = std::move(frame), service = service, unpresented = unpresented,
                          presented = std::weak_ptr<std::uint64_t>(presentedGeneration)]() mutable {
        --*unpresented;
        if (auto generation = presented.lock()) *generation = frame.generation;
        frame.drawable->present(std::move(frame.pixels), frame.picture);
        if (frame.marksRenderedAtResets) {
          if (auto s = service.lock()) s->frameDidRender(*frame.marksRenderedAtResets);
        }
      });
    } catch (const std::exception&) {
      // A frame the main queue cannot take is dropped; the next change draws
      // again.
      --*unpresented;
    }
  }
};

std::shared_ptr<DisplayImageViewDrawer> DisplayImageViewDrawer::make(
    std::shared_ptr<DisplayImageGeneratorService> service, ColorProfileRef colorSpace,
    bool wantsExtendedDynamicRangeContent) {
  return std::shared_ptr<DisplayImageViewDrawer>(
      new DisplayImageViewDrawer(std::move(service), std::move(colorSpace), wantsExtendedDynamicRangeContent));
}

DisplayImageViewDrawer::DisplayImageViewDrawer(std::shared_ptr<DisplayImageGeneratorService> service_,
                                                         ColorProfileRef colorSpace, bool extended)
    : wantsExtendedDynamicRangeContent(extended),
      cgColorSpace(std::move(colorSpace)),
      service(std::move(service_)),
      renderer_(std::make_shared<Renderer>()) {
  renderer_->mainQueue = dependency<MainQueueKey>();
  renderer_->colorSpace = cgColorSpace;
  renderer_->service = service;
  std::lock_guard lock(drawersMutex());
  ++drawersAlive;
  // Started now, while nothing is drawn: a start the system refuses is asked
  // for again by the frames.
  if (renderThreads().threads() == 0) (void)renderThreads().run([] {});
}

DisplayImageViewDrawer::~DisplayImageViewDrawer() {
  renderer_->finish();
  std::lock_guard lock(drawersMutex());
  if (--drawersAlive == 0) renderThreads().endThreads();
}

std::uint64_t DisplayImageViewDrawer::presentedGeneration() const { return *renderer_->presentedGeneration; }

bool DisplayImageViewDrawer::hasFramesInFlight() const {
  std::lock_guard lock(renderer_->mutex);
  return renderer_->rendering || renderer_->waiting || *renderer_->unpresented > 0;
}

void DisplayImageViewDrawer::configure(FrameLayer& layer) {
  layer.wantsExtendedDynamicRangeContent = wantsExtendedDynamicRangeContent;
  layer.pixelFormat = wantsExtendedDynamicRangeContent ? PixelFormat::rgbah : PixelFormat::rgba8;
  layer.colorSpace = cgColorSpace;
  layer.opaque = false;
  layer.backgroundColor = {0, 0, 0, 0};
  layer.name = "DisplayImageView Render Layer";
}

void DisplayImageViewDrawer::drawableSizeDidChange(Size size) { service->outputSize.set(size); }

bool DisplayImageViewDrawer::draw(const NextFrameDrawable& nextDrawable, Size size, Rect) {
  Frame frame;
  const PixelFormat format = wantsExtendedDynamicRangeContent ? PixelFormat::rgbah : PixelFormat::rgba8;
  const int width = static_cast<int>(size.width);
  const int height = static_cast<int>(size.height);
  try {
    // A recycled buffer spares the fresh pages a new one would fault in.
    if (spareFrame_.format() == format && spareFrame_.width() == width && spareFrame_.height() == height) {
      frame.pixels = std::move(spareFrame_);
      frame.clearOutside = spareFramePicture_;
      spareFrame_ = Bitmap();
    } else {
      frame.pixels = Bitmap(format, width, height);
      frame.clearOutside = Rect{};
    }
  } catch (const std::exception&) {
    reportIssue("Failed to create command buffer");
    return false;
  }
  service->generateOutputImage();
  service->currentOutputImage.set(service->displayOutputImage());
  frame.drawable = nextDrawable();
  if (!frame.drawable) return false;
  frame.image = service->currentOutputImage.get();
  frame.generation = service->shownGeneration();
  if (frame.image) frame.shown = service->shownImage();
  frame.match = match_;
  if (frame.image && !service->didRenderToView().get()) {
    frame.marksRenderedAtResets = service->didRenderToViewResets();
  }
  renderer_->submit(std::move(frame));
  return true;
}

DisplayImageViewCoordinator::DisplayImageViewCoordinator(
    const std::shared_ptr<DisplayImageViewDrawer>& drawer)
    : drawer_(drawer) {
  auto requestFrame = [this] {
    if (drawer_.expired() || !view) return;
    view->setNeedsDisplay();
  };
  DisplayImageGeneratorService& s = *drawer->service;
  tokens_.push_back(s.mayRenderToView.observe(requestFrame));
  tokens_.push_back(s.offset.observe(requestFrame));
  tokens_.push_back(s.scale.observe(requestFrame));
  // A new picture (an edit, another photo) starts rendering at once. Taking
  // the generator away waits with the rest: a reset is followed by the next
  // photo's content and placeholder, and drawing in between would flash an
  // empty frame.
  tokens_.push_back(s.generator.observe([this, service = &s] {
    if (drawer_.expired() || !view) return;
    if (service->generator.get()) {
      view->displayPromptly();
    } else {
      view->setNeedsDisplay();
    }
  }));
  tokens_.push_back(s.asyncDidComplete.observe(requestFrame));
  tokens_.push_back(s.placeholderDidChange.observe(requestFrame));
}

DisplayImageView::DisplayImageView(std::shared_ptr<DisplayImageViewDrawer> drawer, QWidget* parent)
    : FrameView(drawer, parent), drawer_(drawer), coordinator_(drawer) {
  coordinator_.view = this;
}

void DisplayImageView::paintEvent(QPaintEvent* event) {
  const std::int64_t before = framesPainted();
  FrameView::paintEvent(event);
  if (framesPainted() == before) return;
  // The painted frame is the newest presented one.
  paintedGeneration_ = drawer_->presentedGeneration();
  if (framePainted) framePainted(paintedGeneration_);
}

}  // namespace pelora
