// Rendering images into bitmaps (the stand-in for Core Image's CIContext).
// A render pulls tiles of about 256×256 pixels through the image graph on
// oneTBB worker threads: runs of colour kernels are fused and applied row by
// row in place, and only sources, materialised intermediates, whole-region
// kernels and the output are full-size buffers. Results do not depend on the
// number of threads. A context is safe to use from several threads at once.
#pragma once

#include <chrono>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "ImageEngine/Bitmap.h"
#include "ImageEngine/ColorProfile.h"
#include "ImageEngine/Geometry.h"
#include "ImageEngine/Image.h"

namespace pelora {

struct RenderError : std::exception {
  enum class Code {
    cancelled,          // the stop token was triggered
    missingImage,       // a null image
    infiniteRegion,     // an infinite rectangle, or a reduction over one
    unsupportedFormat,  // not one of the render formats
    bitmapTooSmall,     // the destination cannot hold the rectangle
    tooLarge,           // a new bitmap of the rectangle would be too large
  };
  explicit RenderError(Code code) : code(code) {}
  const char* what() const noexcept override;
  Code code;
};

class OutputRowEncoding;  // ImageEngine/OutputRowEncoding.h

class ImageContext {
 public:
  struct Options {
    std::string name;
    // rgbah or rgbaf: how materialised intermediates are stored. Kernels
    // always compute in 32-bit floats.
    PixelFormat workingFormat = PixelFormat::rgbah;
    // Keep intermediates (Image::insertingIntermediate) for later renders.
    bool cacheIntermediates = true;
    // The default of transforms made without a quality flag.
    bool highQualityDownsample = false;
    // Byte budget of the cache of intermediates; least recently used go first.
    std::size_t intermediateCacheBytes = std::size_t{512} << 20;
    // At most this many threads per render; 0 for all of oneTBB's workers.
    int maximumThreads = 0;
    // Renders of pictures nobody waits for on screen (scopes, thumbnails,
    // proxies being made): oneTBB's workers serve every other render first,
    // so that a frame the photographer waits for does not queue behind
    // them, and each begins only once the interactive renders in flight
    // when it was asked for have ended (at most a quarter of a second
    // later). The calling thread always works on its own render, which
    // therefore never starves.
    bool background = false;
    // Renders of the picture the photographer is waiting for on screen (the
    // photo being edited, its next look): they run in an arena of high
    // priority, so that oneTBB's workers take their chunks before those of
    // every other loop (an import's decodes, proxies being made), each
    // worker as soon as it finishes the chunk it is on. Ignored with
    // `background`.
    bool interactive = false;
  };

  // A share of the cores for the background renders that follow each edit
  // as it is made (the scopes, the project's cover): a quarter of the
  // hardware threads, at least 2. oneTBB never takes a worker off a tile it
  // has begun, so such a render holding every worker would hold back the
  // edit's own frame by its tiles; capped, it leaves the rest free for it.
  static int editFollowingThreads();

  ImageContext();
  explicit ImageContext(Options options);
  ~ImageContext();
  ImageContext(const ImageContext&) = delete;
  ImageContext& operator=(const ImageContext&) = delete;

  const Options& options() const;

  // Renders the whole pixels of `bounds` into `destination` (row 0 = the top
  // row of `bounds`), in a render format. With a colour space the pixels are
  // matched out of the working space into it. Throws RenderError; a cancelled
  // render leaves the destination partly written.
  void render(const ImagePtr& image, const Rect& bounds, const MutableBitmapView& destination,
              const ColorProfileRef& colorSpace = nullptr, std::stop_token stop = {}) const;

  // Renders as `render` does into an RGBA8 `destination`, with `encoding`
  // in place of the matching out of the working space (a display's profile
  // instead of sRGB), run on each row as the render finishes it.
  void renderEncoded(const ImagePtr& image, const Rect& bounds, const MutableBitmapView& destination,
                     const OutputRowEncoding& encoding, std::stop_token stop = {}) const;

  // A new bitmap of the whole pixels of `rect`, in `format` or, when absent,
  // the working format.
  Bitmap createBitmap(const ImagePtr& image, const Rect& rect, std::optional<PixelFormat> format,
                      const ColorProfileRef& colorSpace = nullptr, std::stop_token stop = {}) const;

  // The pixel at (point.x, point.y) (the whole pixel containing the point) as
  // four floats, premultiplied, optionally matched into a colour space.
  PixelF readPixel(const ImagePtr& image, const Point& point, const ColorProfileRef& colorSpace = nullptr) const;

  // Runs `work` where this context's renders run: in an arena of their
  // priority and thread limit, so that the loops of the steps around a
  // render (a frame's tiles copied into place, matched to the screen) take
  // oneTBB's workers as the render does. The renders it makes run so too.
  void execute(const std::function<void()>& work) const;

  // Drops every cached intermediate.
  void clearCaches() const;
  std::size_t cachedIntermediateBytes() const;

  struct Implementation;

 private:
  std::unique_ptr<Implementation> implementation_;
};

// Waits, as a background render does before it begins, until the
// interactive renders in flight now have ended (at most a quarter of a
// second); at once on a thread inside one. For background work beside
// renders that would slow the frame the photographer waits for.
void waitForInteractiveRenders();

// Waits, for background work that can as well be done a little later (the
// proxies an import codes), until no interactive render has run for 50 ms,
// a pause in the photographer's work rather than the gap between two frames
// of a drag; at most a quarter of a second, so that such work goes on
// through a long drag, a piece at a time; at once on a thread inside an
// interactive render. Waiting only for the renders in flight, as above,
// lets such work start between the frames of a drag and run beside the
// next one. On a thread within an AwaitedWork it waits only as
// waitForInteractiveRenders does.
void waitForInteractiveRendersToPause();

// Marks, while it lives, the work of its thread as work somebody waits for
// (a proxy a display is missing, written in the foreground): such work
// gives way to the frames in flight, not to a whole drag, which would hold
// it a quarter of a second for each picture it codes. Nests.
class AwaitedWork {
 public:
  AwaitedWork();
  ~AwaitedWork();
  AwaitedWork(const AwaitedWork&) = delete;
  AwaitedWork& operator=(const AwaitedWork&) = delete;
};

namespace detail {
// For tests: the background renders waiting for interactive ones to end or
// pause, and the longest such wait (returns the one before).
int backgroundRendersWaiting();
std::chrono::milliseconds setLongestBackgroundWait(std::chrono::milliseconds longest);
}  // namespace detail

}  // namespace pelora
