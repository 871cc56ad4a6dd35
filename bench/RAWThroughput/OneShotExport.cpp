/*
 * Develops one RAW file into a TIFF and times the steps on the way. The export reads the photo's
 * information, obtains a rendered image, then draws it from the top down into one reused band
 * bitmap and passes each band to a writer. That writer copies the band into a free buffer and
 * queues it for its thread, so disk work overlaps the next render; a mutex guards the queue and
 * the state flags. The writer has to be finished before its result counts, because only that call
 * reports a failure in the last bands. Hashing the decoded image comes after the last timing,
 * since it decodes again.
 */
#include "RAWThroughput/OneShotExport.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tiffio.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "ImageEngine/ImageContext.h"
#include "ImageRendering/PipelineRenderer.h"
#include "ImageSourceReader/ImageSourceReader.h"
#include "NativeDomainClient/NativeDomainAccess.h"
#include "NativeDomainClientLive/NativeDomainClientLive.h"
#include "PhotoRenderingClientLive/PhotoRenderingClientLive.h"

namespace pelora::bench {

namespace {

namespace fs = std::filesystem;

// One live render service per process, as the application keeps one.
const PhotoRenderingClient& renderService() {
  // Initialised on the first call only, and the live values are registered before the client is
  // built.
  static const PhotoRenderingClient client = [] {
    registerNativeDomainLiveValues();
    return livePhotoRenderingClient();
  }();
  return client;
}

// Running FNV-1a state: each byte is xored in before the multiplication. The value carries over
// between calls, so feeding an image in several bands gives the same hash as feeding its rows in
// one go.
struct Hash {
  std::uint64_t value = 14695981039346656037ull;
  void add(const std::byte* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      value ^= static_cast<std::uint64_t>(bytes[i]);
      value *= 1099511628211ull;
    }
  }
};

std::uint64_t hashPixels(const BitmapView& view) {
  Hash hash;
  // Counts only the pixels' own bytes, so any padding between rows stays out of the hash.
  const std::size_t bytes = static_cast<std::size_t>(view.width) * bytesPerPixel(view.format);
  for (int y = 0; y < view.height; ++y) hash.add(view.row(y), bytes);
  return hash.value;
}

EffectiveValue<Edits> editOf(OneShotEdit kind) {
  Edits edits = Edits::defaultValue();
  edits.inputType = PipelineInputType::usingLibRAW();
  // The standard edit keeps every default except the input type set above.
  if (kind == OneShotEdit::adjusted) {
    auto& input = edits.inputs.openDomainFromLibRAW;
    input.exposure.value.amount = 0.7;
    input.saturation.value.amount = 1.3;
    edits.baseGrade.value.contrast.value.amount = 1.4;
    edits.baseGrade.value.saturation.value.amount = 0.8;
  }
  return EffectiveValue<Edits>(std::move(edits), true, true);
}

// An uncompressed RGB TIFF of 16-bit samples written band by band, as an
// export streams one: each band's RGBA16 rows are converted on every core
// into one of two buffers, which a thread of its own writes while the next
// band renders.
class TIFFBandWriter {
 public:
  // A band is a whole number of strips, so each band starts on a strip boundary and no strip is
  // shared by two bands.
  static constexpr int kStripRows = 64, kBandRows = 4 * kStripRows;

  TIFFBandWriter(const fs::path& file, int width, int height)
      : tiff_(TIFFOpen(file.c_str(), "w"), [](TIFF* t) {
          if (t) TIFFClose(t);
        }),
        file_(file),
        width_(static_cast<std::size_t>(width)) {
    if (!tiff_) throw std::runtime_error("cannot create " + file.string());
    TIFF* t = tiff_.get();
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(width));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(height));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, static_cast<std::uint32_t>(kStripRows));
    // Left unset, as every sample is written before the band is: a fresh
    // buffer's pages are then first touched by the cores that convert into
    // it, not zeroed on this thread first.
    for (auto& buffer : buffers_) buffer.rgb = std::make_unique_for_overwrite<std::uint16_t[]>(width_ * 3 * kBandRows);
    // Started last, because the thread uses the TIFF handle and the buffers at once. From here
    // until the join, only that thread touches the handle.
    writer_ = std::thread([this] { writeBands(); });
  }
  // Also covers leaving early through an exception: the thread must be joined before the members
  // it uses are destroyed. Bands already queued are still written, but a write failure is not
  // reported here.
  ~TIFFBandWriter() {
    stop();
    if (writer_.joinable()) writer_.join();
  }

  // The band of `rows.height` rows (at most kBandRows) from image row y0.
  void add(const BitmapView& rows, int y0) {
    // Bands alternate between the buffers: band 2 reuses buffer 0 and so waits until band 0 is on
    // disk.
    Buffer& buffer = buffers_[next_++ % 2];
    {
      std::unique_lock lock(mutex_);
      // Waking on failure too lets a write error surface at the next band instead of at the end.
      changed_.wait(lock, [&] { return !buffer.full || failed_; });
      if (failed_) throw std::runtime_error("cannot write " + file_.string());
    }
    // Runs without the lock: a buffer that is not full is not in the queue, so the writing thread
    // leaves it alone. Rows go to separate ranges of the buffer, so tasks never overlap.
    tbb::parallel_for(tbb::blocked_range<int>(0, rows.height, 16), [&](const tbb::blocked_range<int>& range) {
      for (int y = range.begin(); y != range.end(); ++y) {
        const auto* in = reinterpret_cast<const std::uint16_t*>(rows.row(y));
        std::uint16_t* out = buffer.rgb.get() + static_cast<std::size_t>(y) * width_ * 3;
        // Four samples in, three out, which drops alpha: pixel 2 is read from sample 8 and stored
        // at sample 6.
        for (std::size_t x = 0; x < width_; ++x, in += 4, out += 3) {
          out[0] = in[0];
          out[1] = in[1];
          out[2] = in[2];
        }
      }
    });
    {
      const std::lock_guard lock(mutex_);
      buffer.y0 = y0;
      buffer.rows = rows.height;
      buffer.full = true;
      queue_.push_back(&buffer);
    }
    changed_.notify_all();
  }

  // Waits for every band and closes the file.
  void finish() {
    // Stopping lets the thread empty its queue first, and after the join the failure flag can be
    // read without the lock. Call this once, after the last band.
    stop();
    writer_.join();
    if (failed_) throw std::runtime_error("cannot write " + file_.string());
    tiff_.reset();
  }

 private:
  struct Buffer {
    std::unique_ptr<std::uint16_t[]> rgb;
    int y0 = 0, rows = 0;
    bool full = false;
  };

  void stop() {
    {
      // Set under the lock so the thread cannot miss the change between testing its condition and
      // going to sleep.
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
  }

  void writeBands() {
    const std::size_t rowBytes = width_ * 3 * sizeof(std::uint16_t);
    for (;;) {
      Buffer* buffer = nullptr;
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return !queue_.empty() || stopping_; });
        // An empty queue here means stopping was requested; while bands remain, they are written
        // first.
        if (queue_.empty()) return;
        buffer = queue_.front();
        queue_.pop_front();
      }
      const auto* bytes = reinterpret_cast<std::uint8_t*>(buffer->rgb.get());
      bool ok = true;
      for (int y = 0; y < buffer->rows && ok; y += kStripRows) {
        const int rows = std::min(kStripRows, buffer->rows - y);
        // In an 800-row image the last band starts at row 768 with 32 rows, giving strip 12 with
        // 32 rows.
        ok = TIFFWriteRawStrip(tiff_.get(), static_cast<tstrip_t>((buffer->y0 + y) / kStripRows),
                               const_cast<std::uint8_t*>(bytes + static_cast<std::size_t>(y) * rowBytes),
                               static_cast<tmsize_t>(static_cast<std::size_t>(rows) * rowBytes)) >= 0;
      }
      {
        const std::lock_guard lock(mutex_);
        // Cleared only after the strips are written, since the next band may overwrite the buffer
        // as soon as this is seen.
        buffer->full = false;
        failed_ = failed_ || !ok;
      }
      changed_.notify_all();
    }
  }

  std::unique_ptr<TIFF, void (*)(TIFF*)> tiff_;
  fs::path file_;
  std::size_t width_;
  Buffer buffers_[2];
  int next_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Buffer*> queue_;
  bool stopping_ = false, failed_ = false;
  std::thread writer_;
};

}  // namespace

OneShotResult exportRAWToTIFF(const fs::path& raw, const fs::path& tiff, OneShotEdit edit, bool hashes) {
  const PhotoRenderingClient& service = renderService();
  OneShotResult result;
  // The clock starts after the service exists, so building it is not counted in the first step.
  auto start = std::chrono::steady_clock::now();
  const auto lap = [&start] {
    const auto now = std::chrono::steady_clock::now();
    const double seconds = std::chrono::duration<double>(now - start).count();
    // Each lap starts where the previous one ended, so the steps neither overlap nor leave gaps.
    start = now;
    return seconds;
  };
  const ImageSourceReference reference = ImageSourceReference::fromFileURL(URL::fileURL(raw.string()));
  const auto info = service.fetchInfo(reference);
  if (!info) throw std::runtime_error("no rendering information for " + raw.string());
  result.infoSeconds = lap();
  if (!info->metadata.libRAW) throw std::runtime_error("no LibRaw rendering metadata for " + raw.string());
  const RenderConfig config{.caching = RenderConfig::CachingMode::minimum,
                            .pipelineDescriptor = PipelineDescriptor::libRAW2499(),
                            .source = reference,
                            .config = info->metadata.renderingConfig(std::nullopt),
                            .edits = editOf(edit)};
  // The export of a photo whose information was read before, as an export
  // after an import runs: a decode access of its own, in the foreground;
  // the output rendered in bands, each written while the next renders.
  Hash output;
  withExtendedNativeDomainAccess(NativeDomainAccessPriority::foreground, [&] {
    const auto rendered = service.renderForExport(config);
    if (!rendered || !rendered->ciImage) throw std::runtime_error("no export render of " + raw.string());
    result.decodeSeconds = lap();
    const Rect extent = rendered->ciImage->extent();
    result.width = static_cast<int>(extent.width);
    result.height = static_cast<int>(extent.height);
    const ImageContext context(ImageContext::Options{.name = "export", .cacheIntermediates = false});
    const ColorProfileRef sRGB = ColorProfile::named(NamedColorSpace::sRGB);
    TIFFBandWriter writer(tiff, result.width, result.height);
    Bitmap band = Bitmap::uninitialized(PixelFormat::rgba16, result.width, TIFFBandWriter::kBandRows);
    for (int y0 = 0; y0 < result.height; y0 += TIFFBandWriter::kBandRows) {
      MutableBitmapView rows = band.mutableView();
      rows.height = std::min(TIFFBandWriter::kBandRows, result.height - y0);
      // Image y grows upwards while TIFF rows run down, so bands are taken from the top edge. With
      // origin 0 and height 800, the first band covers y 544 to 800 and the last, of 32 rows, 0 to
      // 32.
      const Rect bounds{extent.x, extent.maxY() - y0 - rows.height, extent.width, static_cast<double>(rows.height)};
      context.render(rendered->ciImage, bounds, rows, sRGB);
      if (hashes)
        for (int y = 0; y < rows.height; ++y) output.add(rows.row(y), static_cast<std::size_t>(result.width) * 8);
      // The rows are copied before this returns, so the same bitmap can take the next band.
      writer.add(rows, y0);
    }
    // Waits for the remaining writes, so the render time includes them and the closing of the
    // file.
    writer.finish();
  });
  result.renderSeconds = lap();

  if (hashes) {
    result.outputHash = output.value;
    const PipelineRenderer renderer{config.pipelineDescriptor, imageSourceFromFileURL(URL::fileURL(raw.string())),
                                    config.config, config.edits};
    const NativeDomainImage decoded = withExtendedNativeDomainAccess(
        NativeDomainAccessPriority::foreground, [&] { return renderer.renderNativeDomain(); });
    const ImagePtr image = decoded.managedImage().ciImage;
    const ImageContext floats(ImageContext::Options{.name = "hash", .workingFormat = PixelFormat::rgbaf,
                                                    .cacheIntermediates = false});
    result.decodedHash = hashPixels(floats.createBitmap(image, image->extent(), PixelFormat::rgbaf).view());
  }
  return result;
}

}  // namespace pelora::bench
