#include "ImageEngine/ImageContext.h"

#include <tbb/task_arena.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

#include "ImageEngine/OutputRowEncoding.h"
#include "ImageEngine/PixelConversion.h"
#include "ImageEngine/Renderer.h"

namespace pelora {

const char* RenderError::what() const noexcept {
  switch (code) {
    case Code::cancelled: return "The render was cancelled.";
    case Code::missingImage: return "There is no image to render.";
    case Code::infiniteRegion: return "An infinite region cannot be rendered.";
    case Code::unsupportedFormat: return "Images cannot be rendered in this pixel format.";
    case Code::bitmapTooSmall: return "The bitmap is too small for the rendered region.";
    case Code::tooLarge: return "The region is too large for one bitmap.";
  }
  return "The render failed.";
}

namespace {

// sRGB itself, whose matching out of the working space is, per colour, a
// clamp to 0…1 and the sRGB curve (what engine::encodeSRGBForCodes does).
bool isPlainSRGB(const ColorProfileRef& space) {
  if (!space || space->model() != ColorModel::rgb || !space->namedSpace() || space->isExtended() ||
      space->transferFunction() != TransferFunction::sRGB) {
    return false;
  }
  const auto matrix = space->matrixToWorkingSpace();
  return matrix && *matrix == std::array<double, 9>{1, 0, 0, 0, 1, 0, 0, 0, 1};
}

}  // namespace

namespace {

// Background renders begin after the interactive renders in flight when
// they are asked for (the frame of a key just pressed before the scopes,
// the proxies of an import, the grain made ahead that the same key set
// off), never after those asked for later, so none waits for more than the
// frames already under way; and at most the longest wait, should an
// interactive render ever wait on a background one. A background render
// asked for by a thread inside an interactive one does not wait for it.
constexpr std::chrono::milliseconds kLongestBackgroundWait{250};

// The frames of a drag or of keys held down follow one another at most a
// frame's time apart (33 ms at 30 a second); a gap longer than this is a
// pause in the photographer's work, not one between two frames.
constexpr std::chrono::milliseconds kInteractivePause{50};

struct InteractiveRenders {
  std::mutex mutex;
  std::condition_variable finished;
  std::uint64_t begun = 0;
  std::multiset<std::uint64_t> inFlight;  // the numbers of those running
  int waiting = 0;                        // background renders waiting
  std::chrono::steady_clock::time_point lastEnded{};  // when the latest one ended
  std::chrono::milliseconds longestWait = kLongestBackgroundWait;
};

InteractiveRenders& interactiveRenders() {
  static auto* renders = new InteractiveRenders;  // never destroyed: renders may outlive statics
  return *renders;
}

thread_local int interactiveRendersOnThisThread = 0;
thread_local int awaitedWorkOnThisThread = 0;

class InteractiveRenderInFlight {
 public:
  InteractiveRenderInFlight() {
    InteractiveRenders& r = interactiveRenders();
    const std::lock_guard lock(r.mutex);
    number_ = ++r.begun;
    r.inFlight.insert(number_);
    ++interactiveRendersOnThisThread;
  }
  ~InteractiveRenderInFlight() {
    InteractiveRenders& r = interactiveRenders();
    {
      const std::lock_guard lock(r.mutex);
      r.inFlight.erase(r.inFlight.find(number_));
      --interactiveRendersOnThisThread;
      r.lastEnded = std::chrono::steady_clock::now();
    }
    r.finished.notify_all();
  }
  InteractiveRenderInFlight(const InteractiveRenderInFlight&) = delete;
  InteractiveRenderInFlight& operator=(const InteractiveRenderInFlight&) = delete;

 private:
  std::uint64_t number_ = 0;
};

}  // namespace

void waitForInteractiveRenders() {
  if (interactiveRendersOnThisThread > 0) return;
  InteractiveRenders& r = interactiveRenders();
  std::unique_lock lock(r.mutex);
  const std::uint64_t arrived = r.begun;
  ++r.waiting;
  r.finished.wait_for(lock, r.longestWait,
                      [&] { return r.inFlight.empty() || *r.inFlight.begin() > arrived; });
  --r.waiting;
}

AwaitedWork::AwaitedWork() { ++awaitedWorkOnThisThread; }
AwaitedWork::~AwaitedWork() { --awaitedWorkOnThisThread; }

void waitForInteractiveRendersToPause() {
  if (awaitedWorkOnThisThread > 0) return waitForInteractiveRenders();
  if (interactiveRendersOnThisThread > 0) return;
  InteractiveRenders& r = interactiveRenders();
  std::unique_lock lock(r.mutex);
  const auto deadline = std::chrono::steady_clock::now() + r.longestWait;
  ++r.waiting;
  for (;;) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) break;
    if (r.inFlight.empty()) {
      const auto paused = r.lastEnded + kInteractivePause;
      if (now >= paused) break;
      r.finished.wait_until(lock, std::min(paused, deadline));
    } else {
      r.finished.wait_until(lock, deadline);
    }
  }
  --r.waiting;
}

namespace detail {
int backgroundRendersWaiting() {
  InteractiveRenders& r = interactiveRenders();
  const std::lock_guard lock(r.mutex);
  return r.waiting;
}

std::chrono::milliseconds setLongestBackgroundWait(std::chrono::milliseconds longest) {
  InteractiveRenders& r = interactiveRenders();
  const std::lock_guard lock(r.mutex);
  return std::exchange(r.longestWait, longest);
}
}  // namespace detail

struct ImageContext::Implementation {
  explicit Implementation(Options options_)
      : options(std::move(options_)), cache(options.intermediateCacheBytes) {
    if (options.workingFormat != PixelFormat::rgbaf) options.workingFormat = PixelFormat::rgbah;
  }

  // A limited, background or interactive render runs in an arena of its
  // own, made for that render: the limit and the priority hold per render,
  // and a context kept for the life of the process (a function-local static)
  // holds no arena that would keep oneTBB's workers from being joined at exit.
  template <typename F>
  void run(F&& work) const {
    if (options.background) {
      waitForInteractiveRenders();
      tbb::task_arena arena(options.maximumThreads > 0 ? options.maximumThreads : tbb::task_arena::automatic, 1,
                            tbb::task_arena::priority::low);
      arena.execute(std::forward<F>(work));
    } else if (options.interactive) {
      const InteractiveRenderInFlight inFlight;
      tbb::task_arena arena(options.maximumThreads > 0 ? options.maximumThreads : tbb::task_arena::automatic, 1,
                            tbb::task_arena::priority::high);
      arena.execute(std::forward<F>(work));
    } else if (options.maximumThreads > 0) {
      tbb::task_arena arena(options.maximumThreads);
      arena.execute(std::forward<F>(work));
    } else {
      work();
    }
  }

  // With `encoding`, the output's matching (its top kernel, into sRGB) runs
  // `encoding` instead.
  void render(const ImagePtr& image, const Rect& bounds, const MutableBitmapView& destination,
              const ColorProfileRef& colorSpace, const OutputRowEncoding* encoding, std::stop_token stop) const {
    if (!image) throw RenderError(RenderError::Code::missingImage);
    if (!isRenderFormat(destination.format)) throw RenderError(RenderError::Code::unsupportedFormat);
    if (bounds.isInfinite()) throw RenderError(RenderError::Code::infiniteRegion);
    const PixelRect pixels = PixelRect::covering(bounds);
    if (pixels.isEmpty()) return;
    if (pixels.width > destination.width || pixels.height > destination.height ||
        destination.rowBytes < static_cast<std::size_t>(pixels.width) * bytesPerPixel(destination.format)) {
      throw RenderError(RenderError::Code::bitmapTooSmall);
    }
    const ImagePtr output = image->matchedFromWorkingSpace(colorSpace);
    engine::RenderSettings settings;
    settings.halfIntermediates = options.workingFormat == PixelFormat::rgbah;
    settings.cacheIntermediates = options.cacheIntermediates;
    settings.highQualityDownsample = options.highQualityDownsample;
    settings.cache = &cache;
    settings.stop = stop;
    // Rows go straight from the render into the bitmap (top row first).
    // Outputs larger than the caches are written with non-temporal stores.
    // Into RGBA8 or RGBA16 sRGB (the display's format and an export's), the
    // output's matching (its top kernel) runs the writer's curve made for
    // integer codes, or the caller's encoding.
    struct Writer final : engine::RowSink {
      Writer(const MutableBitmapView& destination, const PixelRect& pixels, std::size_t pixelBytes, bool stream,
             bool matchesSRGB, const OutputRowEncoding* encoding)
          : destination(destination), pixels(pixels), pixelBytes(pixelBytes), stream(stream),
            matchesSRGB(matchesSRGB), encoding(encoding) {}
      const MutableBitmapView& destination;
      const PixelRect& pixels;
      std::size_t pixelBytes;
      bool stream;
      bool matchesSRGB;
      const OutputRowEncoding* encoding;
      std::byte* target(std::int64_t x, std::int64_t y) const {
        return destination.row(static_cast<int>(pixels.maxY() - 1 - y)) +
               static_cast<std::size_t>(x - pixels.x) * pixelBytes;
      }
      void planar(std::int64_t x, std::int64_t y, const PlanarRow& row) override {
        engine::writePlanarRow(destination.format, row, target(x, y), stream);
      }
      void interleaved(std::int64_t x, std::int64_t y, const float* rgba, std::size_t count) override {
        engine::writeOutputRow(destination.format, rgba, target(x, y), count);
      }
      bool replacesTopRow() const override { return matchesSRGB; }
      bool writesEightBitCodes() const override { return destination.format == PixelFormat::rgba8; }
      void topRow(const PlanarRow& row) const override {
        encoding ? encoding->encode(row) : engine::encodeSRGBForCodes(row);
      }
      bool topRowIsChannelWise() const override { return !encoding; }
    };
    constexpr std::size_t kStreamingBytes = std::size_t{32} << 20;
    const std::size_t pixelBytes = bytesPerPixel(destination.format);
    const bool matchesSRGB = (destination.format == PixelFormat::rgba8 || destination.format == PixelFormat::rgba16) &&
                             output != image && isPlainSRGB(colorSpace);
    Writer writer(destination, pixels, pixelBytes,
                  static_cast<std::size_t>(pixels.width) * static_cast<std::size_t>(pixels.height) * pixelBytes >=
                      kStreamingBytes,
                  matchesSRGB, matchesSRGB ? encoding : nullptr);
    run([&] { engine::renderRows(output, pixels, settings, writer); });
  }

  Options options;
  mutable engine::IntermediateCache cache;
};

ImageContext::ImageContext() : ImageContext(Options{}) {}
ImageContext::ImageContext(Options options) : implementation_(std::make_unique<Implementation>(std::move(options))) {}
ImageContext::~ImageContext() = default;

const ImageContext::Options& ImageContext::options() const { return implementation_->options; }

void ImageContext::render(const ImagePtr& image, const Rect& bounds, const MutableBitmapView& destination,
                          const ColorProfileRef& colorSpace, std::stop_token stop) const {
  implementation_->render(image, bounds, destination, colorSpace, nullptr, std::move(stop));
}

void ImageContext::renderEncoded(const ImagePtr& image, const Rect& bounds, const MutableBitmapView& destination,
                                 const OutputRowEncoding& encoding, std::stop_token stop) const {
  if (destination.format != PixelFormat::rgba8) throw RenderError(RenderError::Code::unsupportedFormat);
  implementation_->render(image, bounds, destination, ColorProfile::named(NamedColorSpace::sRGB), &encoding,
                          std::move(stop));
}

Bitmap ImageContext::createBitmap(const ImagePtr& image, const Rect& rect, std::optional<PixelFormat> format,
                                  const ColorProfileRef& colorSpace, std::stop_token stop) const {
  if (!image) throw RenderError(RenderError::Code::missingImage);
  if (rect.isInfinite()) throw RenderError(RenderError::Code::infiniteRegion);
  const PixelFormat pixelFormat = format.value_or(implementation_->options.workingFormat);
  if (!isRenderFormat(pixelFormat)) throw RenderError(RenderError::Code::unsupportedFormat);
  const PixelRect pixels = PixelRect::covering(rect);
  if (pixels.width > INT32_MAX || pixels.height > INT32_MAX) throw RenderError(RenderError::Code::tooLarge);
  Bitmap bitmap(pixelFormat, static_cast<int>(pixels.width), static_cast<int>(pixels.height));
  render(image, rect, bitmap.mutableView(), colorSpace, std::move(stop));
  return bitmap;
}

PixelF ImageContext::readPixel(const ImagePtr& image, const Point& point, const ColorProfileRef& colorSpace) const {
  Bitmap bitmap(PixelFormat::rgbaf, 1, 1);
  render(image, Rect{std::floor(point.x), std::floor(point.y), 1, 1}, bitmap.mutableView(), colorSpace);
  PixelF pixel;
  std::memcpy(&pixel, bitmap.data(), sizeof pixel);
  return pixel;
}

void ImageContext::execute(const std::function<void()>& work) const { implementation_->run(work); }

void ImageContext::clearCaches() const { implementation_->cache.clear(); }

std::size_t ImageContext::cachedIntermediateBytes() const { return implementation_->cache.bytes(); }

int ImageContext::editFollowingThreads() {
  return std::max(2, static_cast<int>(std::thread::hardware_concurrency() / 4));
}

}  // namespace pelora
