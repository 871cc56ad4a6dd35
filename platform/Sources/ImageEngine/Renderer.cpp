#include "ImageEngine/Renderer.h"

#include <tbb/collaborative_call_once.h>
#include <tbb/scalable_allocator.h>

#include <algorithm>
#include <cstring>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <new>
#include <unordered_set>
#include <vector>

#include "ImageEngine/Half.h"
#include "ImageEngine/ImageNodes.h"
#include "ImageEngine/PixelConversion.h"
#include "ImageEngine/PixelMemory.h"
#include "ImageEngine/ProcessMemory.h"
#include "ImageEngine/Resampling.h"
#include "ImageEngine/RowOperations.h"
#include "IssueReporting/IssueReporting.h"
#include "ParallelLoops/ParallelLoops.h"


namespace pelora::engine {

// ---------------------------------------------------------------- scratch memory

// oneTBB's scalable allocator keeps freed blocks per thread, so the tile
// buffers of a render are reused instead of being mapped afresh each time.
// The sanitizers see only the ordinary heap, so sanitized builds use it:
// AddressSanitizer then catches reads and writes past a tile, and
// ThreadSanitizer does not take a block that one thread freed and another
// reused for a race.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
void* allocateScratch(std::size_t bytes) { return ::operator new(std::max<std::size_t>(bytes, 1), std::align_val_t{64}); }

void freeScratch(void* memory) { ::operator delete(memory, std::align_val_t{64}); }

std::size_t pooledScratchBytes() { return 0; }
void releasePooledScratch() {}
#else
namespace {

// Blocks of a megabyte or more (a resampling band, a tile's horizontal
// pass, a whole-region kernel's input) the allocator hands back to the
// system when freed, so each one used to come back as fresh pages: a page
// fault per 4 KB, and the faults and unmappings of every render thread
// queued on the process's one memory-map lock, which held a render of such
// tiles to about one core. Freed blocks of that size are therefore kept here
// and handed out again, up to kPoolBytes in all; a block is taken for a
// request of at least half its size, so the few sizes of one render share
// blocks. Every block starts with a header of kHeader bytes that records its
// capacity (0 for a block the pool does not keep), which keeps the returned
// memory 64-byte aligned.
constexpr std::size_t kHeader = 64;
constexpr std::size_t kPooledMinimum = std::size_t{1} << 20;
constexpr std::size_t kPooledMaximum = std::size_t{64} << 20;
constexpr std::size_t kPoolBytes = std::size_t{256} << 20;

class ScratchPool {
 public:
  // A kept block of at least `bytes` (and at most twice that); null if none.
  std::byte* take(std::size_t bytes) {
    const std::lock_guard lock(mutex_);
    const auto it = free_.lower_bound(bytes);
    if (it == free_.end() || it->first > 2 * bytes) return nullptr;
    std::byte* block = it->second;
    bytes_ -= it->first;
    free_.erase(it);
    return block;
  }
  // Keeps `block` of `capacity` bytes if the pool has room; false otherwise.
  bool keep(std::byte* block, std::size_t capacity) {
    const std::lock_guard lock(mutex_);
    if (bytes_ + capacity > kPoolBytes) return false;
    free_.emplace(capacity, block);
    bytes_ += capacity;
    return true;
  }
  std::size_t bytes() const {
    const std::lock_guard lock(mutex_);
    return bytes_;
  }
  // Every kept block, now no longer kept.
  std::vector<std::byte*> takeAll() {
    const std::lock_guard lock(mutex_);
    std::vector<std::byte*> blocks;
    for (const auto& [capacity, block] : free_) blocks.push_back(block);
    free_.clear();
    bytes_ = 0;
    return blocks;
  }

 private:
  mutable std::mutex mutex_;
  std::multimap<std::size_t, std::byte*> free_;  // by capacity
  std::size_t bytes_ = 0;
};

// Never destroyed: blocks may be freed by threads that outlive static
// destruction (oneTBB's workers).
ScratchPool& scratchPool() {
  static auto* pool = new ScratchPool;
  return *pool;
}

}  // namespace

void* allocateScratch(std::size_t bytes) {
  bytes = std::max<std::size_t>(bytes, 64);
  const bool pooled = bytes >= kPooledMinimum && bytes <= kPooledMaximum;
  std::byte* block = pooled ? scratchPool().take(bytes) : nullptr;
  if (pooled) noteFreedMemoryWork(false);
  if (block == nullptr) {
    // Pooled blocks are whole megabytes, so nearby sizes fit each other.
    const std::size_t capacity = pooled ? (bytes + kPooledMinimum - 1) / kPooledMinimum * kPooledMinimum : bytes;
    block = static_cast<std::byte*>(scalable_aligned_malloc(kHeader + capacity, 64));
    if (block == nullptr) throw std::bad_alloc();
    const std::size_t recorded = pooled ? capacity : 0;
    std::memcpy(block, &recorded, sizeof recorded);
  }
  return block + kHeader;
}

void freeScratch(void* memory) {
  if (memory == nullptr) return;
  std::byte* block = static_cast<std::byte*>(memory) - kHeader;
  std::size_t capacity = 0;
  std::memcpy(&capacity, block, sizeof capacity);
  if (capacity != 0 && scratchPool().keep(block, capacity)) {
    noteFreedMemoryWork(true);
    return;
  }
  scalable_aligned_free(block);
}

std::size_t pooledScratchBytes() { return scratchPool().bytes(); }

void releasePooledScratch() {
  for (std::byte* block : scratchPool().takeAll()) scalable_aligned_free(block);
}
#endif

void fill(const TileView& view, const PixelF& value) {
  for (std::int64_t y = view.rect.y; y < view.rect.maxY(); ++y) {
    float* p = view.row(y);
    for (std::int64_t x = 0; x < view.rect.width; ++x, p += 4) {
      p[0] = value.r;
      p[1] = value.g;
      p[2] = value.b;
      p[3] = value.a;
    }
  }
}

void clearOutside(const TileView& view, const PixelRect& keepRect) {
  const PixelRect keep = view.rect.intersection(keepRect);
  if (keep == view.rect) return;
  for (std::int64_t y = view.rect.y; y < view.rect.maxY(); ++y) {
    float* row = view.row(y);
    if (y < keep.y || y >= keep.maxY() || keep.isEmpty()) {
      std::memset(row, 0, static_cast<std::size_t>(view.rect.width) * 16);
      continue;
    }
    std::memset(row, 0, static_cast<std::size_t>(keep.x - view.rect.x) * 16);
    std::memset(row + (keep.maxX() - view.rect.x) * 4, 0, static_cast<std::size_t>(view.rect.maxX() - keep.maxX()) * 16);
  }
}

PlanarScratch::PlanarScratch(std::size_t pixels) : capacity_(paddedPixels(static_cast<std::int64_t>(pixels))) {
  data_ = static_cast<float*>(allocateScratch(capacity_ * 4 * sizeof(float)));
  std::memset(data_, 0, capacity_ * 4 * sizeof(float));
}

// ---------------------------------------------------------------- stored pixels

StoredPixels::StoredPixels(const PixelRect& rect_, bool half_) : rect(rect_), half(half_) {
  stride = paddedPixels(rect.width) * 4;
  const std::size_t bytes = stride * static_cast<std::size_t>(rect.height) * (half ? 2 : 4);
  if (bytes >= PixelMemory::pooledMinimum) {
    block = PixelMemory::allocate(bytes, false);
    data = block.get();
  } else {
    data = allocateScratch(bytes);
  }
}

StoredPixels::~StoredPixels() {
  if (!block) freeScratch(data);
}

std::size_t StoredPixels::byteCount() const { return stride * static_cast<std::size_t>(rect.height) * (half ? 2 : 4); }

void StoredPixels::read(const TileView& view) const {
  const PixelRect part = view.rect.intersection(rect);
  for (std::int64_t y = part.y; y < part.maxY(); ++y) {
    const std::size_t offset = static_cast<std::size_t>(y - rect.y) * stride + static_cast<std::size_t>(part.x - rect.x) * 4;
    const std::size_t count = static_cast<std::size_t>(part.width) * 4;
    float* target = view.pixel(part.x, y);
    if (half) {
      halvesToFloats(static_cast<const std::uint16_t*>(data) + offset, target, count);
    } else {
      std::memcpy(target, static_cast<const float*>(data) + offset, count * sizeof(float));
    }
  }
}

void StoredPixels::unpremultiplyRowToPlanar(std::int64_t x, std::int64_t y, const PlanarRow& row) const {
  const std::size_t offset = static_cast<std::size_t>(y - rect.y) * stride + static_cast<std::size_t>(x - rect.x) * 4;
  if (half) {
    readSourceRowToPlanar(PixelFormat::rgbah, AlphaMode::premultiplied,
                          reinterpret_cast<const std::byte*>(static_cast<const std::uint16_t*>(data) + offset), row);
  } else {
    rows::unpremultiplyToPlanar(static_cast<const float*>(data) + offset, row);
  }
}

ConstTileView StoredPixels::floatView() const {
  return {rect, static_cast<const float*>(data), static_cast<std::ptrdiff_t>(stride)};
}

void StoredPixels::write(const ConstTileView& view) {
  const PixelRect part = view.rect.intersection(rect);
  for (std::int64_t y = part.y; y < part.maxY(); ++y) {
    const std::size_t offset = static_cast<std::size_t>(y - rect.y) * stride + static_cast<std::size_t>(part.x - rect.x) * 4;
    const std::size_t count = static_cast<std::size_t>(part.width) * 4;
    const float* source = view.pixel(part.x, y);
    if (half) {
      floatsToHalves(source, static_cast<std::uint16_t*>(data) + offset, count);
    } else {
      std::memcpy(static_cast<float*>(data) + offset, source, count * sizeof(float));
    }
  }
}

// ---------------------------------------------------------------- intermediate cache

std::shared_ptr<const StoredPixels> IntermediateCache::find(std::uint64_t identifier, bool half) {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(identifier * 2 + (half ? 1 : 0));
  if (it == entries_.end()) return nullptr;
  it->second.lastUse = ++clock_;
  return it->second.pixels;
}

void IntermediateCache::insert(std::uint64_t identifier, bool half, std::shared_ptr<const StoredPixels> pixels) {
  const std::size_t size = pixels->byteCount();
  if (size > budget_) return;
  std::lock_guard lock(mutex_);
  const std::uint64_t key = identifier * 2 + (half ? 1 : 0);
  if (auto it = entries_.find(key); it != entries_.end()) {
    bytes_ -= it->second.pixels->byteCount();
    entries_.erase(it);
  }
  while (bytes_ + size > budget_ && !entries_.empty()) {
    auto oldest = std::min_element(entries_.begin(), entries_.end(),
                                   [](const auto& a, const auto& b) { return a.second.lastUse < b.second.lastUse; });
    bytes_ -= oldest->second.pixels->byteCount();
    entries_.erase(oldest);
  }
  entries_[key] = {std::move(pixels), ++clock_};
  bytes_ += size;
}

void IntermediateCache::clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
  bytes_ = 0;
}

std::size_t IntermediateCache::bytes() const {
  std::lock_guard lock(mutex_);
  return bytes_;
}

// ---------------------------------------------------------------- code tables

// The results of a run of channel-wise colour kernels for every code of an
// 8-bit, 16-bit or half-float source, per colour channel, for opaque pixels.
// Each entry is computed by the very row functions the per-pixel path runs,
// on the value the source reader gives for that code, so a lookup equals the
// per-pixel result bit for bit.
struct CodeTable {
  std::size_t depth = 0;  // kernels in the run, counted from its top
  PixelFormat format = PixelFormat::rgba8;
  // Filled once; tiles that need it meanwhile help to build it.
  tbb::collaborative_once_flag built;
  bool valid = false;  // false when a kernel changed alpha after all
  bool replacedTop = false;  // built with a sink's row function for the top
  std::vector<float> channels[3];
  // The table of each channel: channels that map every code alike (a
  // transfer curve) share one, so lookups touch a third of the memory.
  const float* lookup[3] = {};
};

namespace {

// A table's build runs the kernels once per code (256 for an 8-bit source,
// 65536 for a 16-bit or half-float one), so it costs about as much as that
// many pixels of the per-pixel path; renders of fewer than 16 times as many
// pixels take the per-pixel path. A small photo from an 8-bit file (a
// 320 × 240 JPEG's proxy) thus looks up as a large one does.
constexpr std::int64_t kCodeTablePixelsPerCode = 16;

bool eightBit(PixelFormat format);

bool codeTablePays(PixelFormat format, std::int64_t renderPixels) {
  return renderPixels >= kCodeTablePixelsPerCode * (eightBit(format) ? 256 : 65536);
}

bool hasCodeTables(PixelFormat format) {
  switch (format) {
    case PixelFormat::rgba8:
    case PixelFormat::rgba16:
    case PixelFormat::rgbah:
    case PixelFormat::rgb8:
    case PixelFormat::rgb16:
    case PixelFormat::rgbh: return true;
    default: return false;
  }
}

bool eightBit(PixelFormat format) { return format == PixelFormat::rgba8 || format == PixelFormat::rgb8; }

// Runs one kernel of a run over a row (the render's choice of row function).
using RunKernel = std::function<void(const ColorKernelImage& kernel, const PlanarRow& row)>;

void buildCodeTable(CodeTable* table, const std::vector<const ColorKernelImage*>& chain, const RunKernel& run) {
  const PixelFormat format = table->format;
  const std::size_t codes = eightBit(format) ? 256 : 65536;
  for (auto& channel : table->channels) channel.resize(codes);
  const int channels = channelCount(format);
  const std::size_t pixelBytes = bytesPerPixel(format);
  constexpr std::size_t kChunk = 4096;
  std::atomic<bool> alphaKept{true};
  parallelForRanges((codes + kChunk - 1) / kChunk, 1, [&](std::size_t firstChunk, std::size_t endChunk) {
    for (std::size_t chunk = firstChunk; chunk != endChunk; ++chunk) {
      const std::size_t first = chunk * kChunk;
      const std::size_t count = std::min(kChunk, codes - first);
      // A source row of opaque grey pixels, one per code.
      std::vector<std::byte> source(count * pixelBytes);
      for (std::size_t i = 0; i < count; ++i) {
        const auto code = static_cast<std::uint16_t>(first + i);
        for (int c = 0; c < channels; ++c) {
          std::uint16_t value = code;
          if (c == 3) value = eightBit(format) ? 255 : (format == PixelFormat::rgbah ? 0x3C00 : 65535);
          if (eightBit(format)) {
            source[i * pixelBytes + c] = static_cast<std::byte>(value);
          } else {
            std::memcpy(&source[i * pixelBytes + 2 * c], &value, 2);
          }
        }
      }
      std::vector<float> rgba(4 * count);
      readSourceRow(format, AlphaMode::premultiplied, source.data(), rgba.data(), count);
      PlanarScratch scratch(count);
      rows::unpremultiplyToPlanar(rgba.data(), scratch.row(count));
      const PlanarRow padded = scratch.row(paddedPixels(static_cast<std::int64_t>(count)));
      for (auto it = chain.rbegin(); it != chain.rend(); ++it) run(**it, padded);
      rows::premultiplyFromPlanar(scratch.row(count), rgba.data());
      for (std::size_t i = 0; i < count; ++i) {
        if (std::bit_cast<std::uint32_t>(rgba[4 * i + 3]) != std::bit_cast<std::uint32_t>(1.0f)) alphaKept = false;
        for (int c = 0; c < 3; ++c) table->channels[c][first + i] = rgba[4 * i + c];
      }
    }
  });
  table->valid = alphaKept;
  for (int c = 0; c < 3; ++c) {
    table->lookup[c] = table->channels[c].data();
    for (int earlier = 0; earlier < c; ++earlier) {
      const std::vector<float>& other = table->channels[earlier];
      if (!other.empty() && std::memcmp(other.data(), table->lookup[c], other.size() * sizeof(float)) == 0) {
        table->lookup[c] = table->lookup[earlier];
        table->channels[c] = std::vector<float>();
        break;
      }
    }
  }
}

// Writes the row's pixels from the table if every pixel is opaque; false
// (and nothing written) otherwise.
template <typename Code>
bool lookUpRow(const CodeTable& table, const std::byte* source, float* rgba, std::size_t count) {
  if (!rowIsOpaque(table.format, source, count)) return false;
  const int channels = channelCount(table.format);
  const auto* codes = reinterpret_cast<const Code*>(source);
  const float* r = table.lookup[0];
  const float* g = table.lookup[1];
  const float* b = table.lookup[2];
  for (std::size_t i = 0; i < count; ++i, codes += channels, rgba += 4) {
    rgba[0] = r[codes[0]];
    rgba[1] = g[codes[1]];
    rgba[2] = b[codes[2]];
    rgba[3] = 1.0f;
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------- the render

namespace {

struct TileShape {
  std::int64_t width;
  std::int64_t height;
};

constexpr std::int64_t kTileSize = 256;
// The most bytes an intermediate stored for one render alone may take: room
// for the floats of a display's picture from the 2560 proxies (3840 × 2560,
// 150 MiB), which a glow or a sharpening reads around every pixel and its
// composite once more; a larger one is computed for each of its readers
// instead.
constexpr std::size_t kRenderOnlyIntermediateBytes = std::size_t{256} << 20;
// Graphs without neighbourhood reads gain nothing from square tiles: short,
// wide tiles of 16K pixels keep a tile in the L2 cache between passes.
constexpr TileShape kPointwiseTile{1024, 16};
constexpr std::int64_t kMinimumTileSize = 32;
// The largest region one tile may need of any node before tiles shrink.
constexpr std::int64_t kTileRegionLimit = std::int64_t{1} << 20;
constexpr std::int64_t kReductionTileSize = 256;
// Pixels of source a resampling pass reads at a time.
constexpr std::int64_t kBandPixels = std::int64_t{1} << 18;

bool isInfinite(const PixelRect& rect) {
  return rect.width >= PixelRect::kInfinitePixelCoordinate || rect.height >= PixelRect::kInfinitePixelCoordinate;
}

std::int64_t clampIndex(std::int64_t value, std::int64_t low, std::int64_t high) {
  return std::min(std::max(value, low), high);
}

// The pixels of `bounds` nearest to those of `rect` (what a clamp reads).
PixelRect clampedRegion(const PixelRect& rect, const PixelRect& bounds) {
  if (rect.isEmpty() || bounds.isEmpty()) return {};
  const std::int64_t x0 = clampIndex(rect.x, bounds.x, bounds.maxX() - 1);
  const std::int64_t x1 = clampIndex(rect.maxX() - 1, bounds.x, bounds.maxX() - 1) + 1;
  const std::int64_t y0 = clampIndex(rect.y, bounds.y, bounds.maxY() - 1);
  const std::int64_t y1 = clampIndex(rect.maxY() - 1, bounds.y, bounds.maxY() - 1) + 1;
  return {x0, y0, x1 - x0, y1 - y0};
}

struct TransformPlan {
  // translate: whole-pixel move; flip: whole-pixel move with the x and/or y
  // axis mirrored (signX, signY = ±1), each output pixel one input pixel.
  enum class Mode { translate, flip, separable, general } mode = Mode::general;
  std::int64_t dx = 0, dy = 0;
  int signX = 1, signY = 1;
  ResamplingFilter filterX = ResamplingFilter::tent, filterY = ResamplingFilter::tent;
  double scaleX = 1, offsetX = 0, scaleY = 1, offsetY = 0;
  int samplesX = 1, samplesY = 1;
};

bool isWhole(double v) { return std::floor(v) == v && std::fabs(v) < 1e15; }

// The input pixels a whole-pixel flip reads for `out`: output x takes input
// x − dx (sign +1) or dx − x − 1 (sign −1), and the same along y.
PixelRect flipRegion(const TransformPlan& plan, const PixelRect& out) {
  const std::int64_t x0 = plan.signX > 0 ? out.x - plan.dx : plan.dx - out.maxX();
  const std::int64_t y0 = plan.signY > 0 ? out.y - plan.dy : plan.dy - out.maxY();
  return {x0, y0, out.width, out.height};
}

TransformPlan planTransform(const TransformImage& node, bool defaultQuality) {
  const AffineTransform& t = node.transform;
  const bool highQuality = node.highQualityDownsample.value_or(defaultQuality);
  TransformPlan plan;
  // Nearest sampling reads one input pixel per output pixel, whatever the transform.
  if (node.sampling == Image::Sampling::nearest) return plan;
  if (t.b == 0 && t.c == 0 && t.a != 0 && t.d != 0) {
    if (t.a == 1 && t.d == 1 && isWhole(t.tx) && isWhole(t.ty)) {
      plan.mode = TransformPlan::Mode::translate;
      plan.dx = static_cast<std::int64_t>(t.tx);
      plan.dy = static_cast<std::int64_t>(t.ty);
      return plan;
    }
    if (std::fabs(t.a) == 1 && std::fabs(t.d) == 1 && isWhole(t.tx) && isWhole(t.ty)) {
      plan.mode = TransformPlan::Mode::flip;
      plan.signX = t.a > 0 ? 1 : -1;
      plan.signY = t.d > 0 ? 1 : -1;
      plan.dx = static_cast<std::int64_t>(t.tx);
      plan.dy = static_cast<std::int64_t>(t.ty);
      return plan;
    }
    plan.mode = TransformPlan::Mode::separable;
    auto filter = [&](double scale) {
      return std::fabs(scale) >= 1 || !highQuality ? ResamplingFilter::tent : ResamplingFilter::mitchell;
    };
    plan.scaleX = t.a;
    plan.offsetX = t.tx;
    plan.scaleY = t.d;
    plan.offsetY = t.ty;
    plan.filterX = filter(t.a);
    plan.filterY = filter(t.d);
    return plan;
  }
  // Rotations and shears: bilinear samples, several per pixel when shrinking.
  const AffineTransform& inv = node.inverse;
  const double stretchX = std::hypot(inv.a, inv.b);  // source pixels per output pixel along x
  const double stretchY = std::hypot(inv.c, inv.d);
  const int cap = highQuality ? 8 : 2;
  plan.samplesX = std::clamp(static_cast<int>(std::ceil(stretchX - 1e-9)), 1, cap);
  plan.samplesY = std::clamp(static_cast<int>(std::ceil(stretchY - 1e-9)), 1, cap);
  return plan;
}

PixelRect separableRegion(ResamplingFilter fx, double sx, double ox, ResamplingFilter fy, double sy, double oy,
                          const PixelRect& out) {
  std::int64_t x0, x1, y0, y1;
  sourceRange(fx, sx, ox, out.x, out.width, x0, x1);
  sourceRange(fy, sy, oy, out.y, out.height, y0, y1);
  return {x0, y0, x1 - x0, y1 - y0};
}

PixelRect generalTransformRegion(const TransformImage& node, const PixelRect& out) {
  const Rect source = transformedRect(out.rect(), node.inverse);
  return PixelRect::covering(source.insetBy(-1, -1));
}

// The pixels of the scratch buffers a node allocates to compute `region`
// from its inputs' regions.
std::int64_t temporaryArea(const Image& node, const PixelRect& region, const std::vector<PixelRect>& inputs,
                           bool highQualityDefault) {
  const PixelRect out = region.intersection(node.pixelBounds());
  switch (node.kind()) {
    case Image::Kind::transform: {
      const TransformPlan plan = planTransform(static_cast<const TransformImage&>(node), highQualityDefault);
      if (plan.mode == TransformPlan::Mode::translate) return 0;
      if (plan.mode == TransformPlan::Mode::general || plan.mode == TransformPlan::Mode::flip) {
        return inputs[0].area();
      }
      return out.width * inputs[0].height + kBandPixels;
    }
    case Image::Kind::lanczos: return out.width * inputs[0].height + kBandPixels;
    case Image::Kind::clamp: return inputs[0].area();
    case Image::Kind::compositeKernel: return out.area() * static_cast<std::int64_t>(inputs.size());
    case Image::Kind::generalKernel: {
      std::int64_t total = 0;
      for (const PixelRect& input : inputs) total += input.area();
      return total;
    }
    default: return 0;
  }
}

class Render {
 public:
  explicit Render(const RenderSettings& settings) : settings_(settings) {}

  void replaceTopRow(const Image& top, const RowSink& sink) {
    replacedTop_ = &top;
    replacingSink_ = &sink;
  }
  // The colour kernels whose pixels go straight into the render's 8-bit
  // codes: the root's run, down through the nodes that pass values on
  // unchanged (crops, intermediates, clamps, moves and mirrorings by whole
  // pixels), to the first node of any other kind or kept for later renders.
  // They run their variants for 8-bit codes wherever they are evaluated, so
  // the tiling never decides which function a pixel sees. (A kernel with
  // such a variant is never channel-wise, so no code table, which later
  // renders reuse, is built with a variant.)
  void runVariantsForEightBitCodes(const Image& root) {
    const Image* node = &root;
    while (!stored_.count(node)) {
      const Image::Kind kind = node->kind();
      if (kind == Image::Kind::colorKernel) {
        eightBitRun_.insert(node);
      } else if (kind == Image::Kind::transform) {
        // Moves and mirrorings by whole pixels keep every value.
        const TransformPlan plan =
            planTransform(static_cast<const TransformImage&>(*node), settings_.highQualityDownsample);
        if (plan.mode != TransformPlan::Mode::translate && plan.mode != TransformPlan::Mode::flip) break;
      } else if (kind != Image::Kind::crop && kind != Image::Kind::intermediate && kind != Image::Kind::clamp) {
        break;
      }
      node = node->inputs()[0].get();
    }
  }
  // Whether `kernel` runs a function of each channel alone, as it runs in
  // this render.
  bool isChannelWise(const ColorKernelImage& kernel) const {
    if (&kernel == replacedTop_) return replacingSink_->topRowIsChannelWise();
    return ColorKernel::isChannelWise(kernel.row);
  }
  void runKernel(const ColorKernelImage& kernel, const PlanarRow& row) const {
    if (&kernel == replacedTop_) {
      replacingSink_->topRow(row);
    } else if (!eightBitRun_.empty() && eightBitRun_.count(&kernel)) {
      ColorKernel::forEightBitCodes(kernel.row)(row);
    } else {
      kernel.row(row);
    }
  }

  void prepare(const Image& root, const PixelRect& bounds);
  TileShape chooseTileShape(const Image& root, const PixelRect& bounds) const;
  void forEachTile(const PixelRect& bounds, TileShape shape,
                   const std::function<void(std::size_t index, const PixelRect& tile)>& body) const;
  void evaluate(const Image& node, const TileView& destination) const;
  // Evaluates `node` over `destination` (a scratch tile) and hands its rows
  // to `sink`, straight from the colour run where the node tops one.
  void evaluateRows(const Image& node, const TileView& destination, RowSink& sink) const;

 private:
  std::vector<PixelRect> inputRegions(const Image& node, const PixelRect& output) const;
  bool materialises(const Image& node) const;
  // Whether `node` is an intermediate whose pixels the context keeps.
  bool keptInCache(const Image& node) const;
  void materialise(const Image& node, const PixelRect& region);
  void reduce(const ReductionImage& node);

  // A run of colour kernels over `inner`: the kernels from `top` down (top
  // first) and the node below them, through the nodes that pass the run's
  // pixels on unchanged.
  struct ColorRun {
    std::vector<const ColorKernelImage*> chain;
    const Image* base;
  };
  ColorRun colorRun(const ColorKernelImage& top, const PixelRect& inner) const;
  void evaluateColorChain(const ColorKernelImage& top, const TileView& destination, RowSink* sink = nullptr) const;
  std::shared_ptr<const CodeTable> codeTable(const ColorKernelImage& top,
                                             const std::vector<const ColorKernelImage*>& chain,
                                             PixelFormat format) const;
  void evaluateComposite(const CompositeKernelImage& node, const TileView& destination) const;
  // The stored pixels that evaluating `node` over `inner` would copy out,
  // the node's own or those under crops and intermediates that pass them
  // on, when they and every bound on the way hold all of `inner`: its reader
  // can then take them in place.
  const StoredPixels* storedCovering(const Image& node, const PixelRect& inner) const {
    for (const Image* at = &node;; at = at->inputs()[0].get()) {
      if (!at->pixelBounds().contains(inner)) return nullptr;
      if (const auto it = stored_.find(at); it != stored_.end())
        return it->second->rect.contains(inner) ? it->second.get() : nullptr;
      if (at->kind() != Image::Kind::crop && at->kind() != Image::Kind::intermediate) return nullptr;
    }
  }
  void evaluateGeneral(const GeneralKernelImage& node, const TileView& destination) const;
  void evaluateTransform(const TransformImage& node, const TileView& destination) const;
  void evaluateLanczos(const LanczosImage& node, const TileView& destination) const;
  void evaluateClamp(const ClampImage& node, const TileView& destination) const;
  void evaluateBitmap(const BitmapImage& node, const TileView& destination) const;
  void resampleSeparable(const Image& node, ResamplingFilter fx, double sx, double ox, ResamplingFilter fy,
                         double sy, double oy, const TileView& destination) const;
  // The weights of the resampling nodes along x and y over all this render
  // needs of them, shared by their tiles (and by later renders at the same
  // scale: see sharedAxisWeights).
  struct Resampling {
    std::shared_ptr<const AxisWeights> x, y;
  };
  void prepareResampling(const Image& node, const PixelRect& region);
  void checkStop() const {
    if (settings_.stop.stop_requested()) throw RenderError(RenderError::Code::cancelled);
  }

  const RenderSettings& settings_;
  // The top kernel whose row function a sink replaces, and the sink.
  const Image* replacedTop_ = nullptr;
  const RowSink* replacingSink_ = nullptr;
  std::unordered_set<const Image*> eightBitRun_;
  std::unordered_map<const Image*, std::shared_ptr<const StoredPixels>> stored_;
  // Intermediates that several nodes read, stored for this render only.
  std::unordered_set<const Image*> shared_;
  std::unordered_map<const Image*, std::array<PixelF, 2>> reductions_;
  std::unordered_map<const Image*, PixelRect> needed_;
  std::unordered_map<const Image*, Resampling> resampling_;
  // Nodes whose evaluation, all the way down, reaches its destination only
  // through row() and pixel(), so a view with a negative stride serves as
  // well as a buffer: the engine's own nodes. Kernels that process a whole
  // tile (composite and general) are not in it.
  std::unordered_set<const Image*> rowViewSafe_;
  std::int64_t renderPixels_ = 0;
};

// Whether `node` only reads stored pixels (a bitmap or a constant, maybe
// cropped or clamped): reading them again costs less than storing a copy.
bool isStoredSource(const Image& node) {
  const Image* at = &node;
  while (at->kind() == Image::Kind::crop || at->kind() == Image::Kind::clamp ||
         at->kind() == Image::Kind::intermediate)
    at = at->inputs()[0].get();
  return at->kind() == Image::Kind::bitmap || at->kind() == Image::Kind::constant;
}

// Every node below `root`, children before parents.
std::vector<const Image*> postorder(const Image& root) {
  std::vector<const Image*> order;
  std::unordered_set<const Image*> seen;
  std::vector<std::pair<const Image*, std::size_t>> stack{{&root, 0}};
  seen.insert(&root);
  while (!stack.empty()) {
    auto& [node, next] = stack.back();
    if (next < node->inputs().size()) {
      const Image* child = node->inputs()[next++].get();
      if (seen.insert(child).second) stack.emplace_back(child, 0);
      continue;
    }
    order.push_back(node);
    stack.pop_back();
  }
  return order;
}

std::vector<PixelRect> Render::inputRegions(const Image& node, const PixelRect& output) const {
  const PixelRect out = output.intersection(node.pixelBounds());
  std::vector<PixelRect> regions(node.inputs().size());
  if (out.isEmpty()) return regions;
  switch (node.kind()) {
    case Image::Kind::bitmap:
    case Image::Kind::constant: break;
    case Image::Kind::crop:
    case Image::Kind::intermediate:
    case Image::Kind::colorKernel:
    case Image::Kind::compositeKernel:
      for (auto& region : regions) region = out;
      break;
    case Image::Kind::clamp: regions[0] = clampedRegion(out, node.inputs()[0]->pixelBounds()); break;
    case Image::Kind::transform: {
      const auto& t = static_cast<const TransformImage&>(node);
      const TransformPlan plan = planTransform(t, settings_.highQualityDownsample);
      switch (plan.mode) {
        case TransformPlan::Mode::translate:
          regions[0] = {out.x - plan.dx, out.y - plan.dy, out.width, out.height};
          break;
        case TransformPlan::Mode::flip: regions[0] = flipRegion(plan, out); break;
        case TransformPlan::Mode::separable:
          regions[0] = separableRegion(plan.filterX, plan.scaleX, plan.offsetX, plan.filterY, plan.scaleY,
                                       plan.offsetY, out);
          break;
        case TransformPlan::Mode::general: regions[0] = generalTransformRegion(t, out); break;
      }
      break;
    }
    case Image::Kind::lanczos: {
      const auto& l = static_cast<const LanczosImage&>(node);
      regions[0] = separableRegion(ResamplingFilter::lanczos3, l.scaleX, 0, ResamplingFilter::lanczos3, l.scaleY, 0, out);
      break;
    }
    case Image::Kind::generalKernel: {
      const auto& g = static_cast<const GeneralKernelImage&>(node);
      for (std::size_t i = 0; i < regions.size(); ++i) {
        regions[i] = PixelRect::covering(g.processor.regionOfInterest(i, out.rect()));
      }
      break;
    }
    case Image::Kind::reduction: regions[0] = static_cast<const ReductionImage&>(node).region; break;
  }
  for (std::size_t i = 0; i < regions.size(); ++i) regions[i] = regions[i].intersection(node.inputs()[i]->pixelBounds());
  return regions;
}

bool Render::keptInCache(const Image& node) const {
  return node.kind() == Image::Kind::intermediate && settings_.cacheIntermediates && settings_.cache != nullptr &&
         static_cast<const IntermediateImage&>(node).cache;
}

bool Render::materialises(const Image& node) const {
  switch (node.kind()) {
    case Image::Kind::reduction: return true;
    case Image::Kind::generalKernel:
      return static_cast<const GeneralKernelImage&>(node).kernel->options().wholeRegion;
    case Image::Kind::intermediate: return keptInCache(node) || shared_.count(&node) > 0;
    default: return false;
  }
}

void Render::prepare(const Image& root, const PixelRect& bounds) {
  const std::vector<const Image*> order = postorder(root);
  // An intermediate that several nodes of this render read is computed
  // once for them all, kept or not: each reader would otherwise compute
  // everything below it again (a glow reads its input around every pixel,
  // and the composite over it reads the same input once more).
  std::unordered_map<const Image*, int> readers;
  for (const Image* node : order)
    for (const ImagePtr& input : node->inputs()) ++readers[input.get()];
  for (const auto& [node, count] : readers)
    if (count > 1 && node->kind() == Image::Kind::intermediate && !keptInCache(*node) &&
        !isStoredSource(*node->inputs()[0]))
      shared_.insert(node);
  needed_[&root] = bounds.intersection(root.pixelBounds());
  renderPixels_ = needed_[&root].area();
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    const Image& node = **it;
    const PixelRect region = needed_[&node];
    if (region.isEmpty()) continue;
    if (keptInCache(node)) {
      auto hit = settings_.cache->find(node.identifier(), settings_.halfIntermediates);
      if (hit && hit->rect.contains(region)) {
        stored_[&node] = std::move(hit);
        continue;  // nothing below is needed for this node
      }
    }
    if (node.kind() == Image::Kind::reduction && isInfinite(static_cast<const ReductionImage&>(node).region)) {
      throw RenderError(RenderError::Code::infiniteRegion);
    }
    const std::vector<PixelRect> regions = inputRegions(node, region);
    for (std::size_t i = 0; i < regions.size(); ++i) {
      if (regions[i].isEmpty()) continue;
      if (isInfinite(regions[i])) throw RenderError(RenderError::Code::infiniteRegion);
      PixelRect& target = needed_[node.inputs()[i].get()];
      target = target.unionWith(regions[i]);
    }
  }
  for (const Image* node : order) {
    const PixelRect region = needed_[node];
    if (!region.isEmpty() && !stored_.count(node)) prepareResampling(*node, region);
  }
  for (const Image* node : order) {
    switch (node->kind()) {
      case Image::Kind::compositeKernel:
      case Image::Kind::generalKernel:
      case Image::Kind::reduction: continue;
      default: break;
    }
    const auto& inputs = node->inputs();
    if (std::all_of(inputs.begin(), inputs.end(), [&](const ImagePtr& input) { return rowViewSafe_.count(input.get()); }))
      rowViewSafe_.insert(node);
  }
  for (const Image* node : order) {
    const PixelRect region = needed_[node];
    if (region.isEmpty() || !materialises(*node) || stored_.count(node)) continue;
    checkStop();
    if (node->kind() == Image::Kind::reduction) {
      reduce(static_cast<const ReductionImage&>(*node));
    } else {
      materialise(*node, region);
    }
  }
}

void Render::prepareResampling(const Image& node, const PixelRect& region) {
  if (node.kind() == Image::Kind::lanczos) {
    const auto& l = static_cast<const LanczosImage&>(node);
    resampling_[&node] = {sharedAxisWeights(ResamplingFilter::lanczos3, l.scaleX, 0, region.x, region.width),
                          sharedAxisWeights(ResamplingFilter::lanczos3, l.scaleY, 0, region.y, region.height)};
  } else if (node.kind() == Image::Kind::transform) {
    const TransformPlan plan = planTransform(static_cast<const TransformImage&>(node), settings_.highQualityDownsample);
    if (plan.mode != TransformPlan::Mode::separable) return;
    resampling_[&node] = {sharedAxisWeights(plan.filterX, plan.scaleX, plan.offsetX, region.x, region.width),
                          sharedAxisWeights(plan.filterY, plan.scaleY, plan.offsetY, region.y, region.height)};
  }
}

void Render::materialise(const Image& node, const PixelRect& region) {
  if (node.kind() == Image::Kind::intermediate) {
    // Kept for later renders: stored in the context's working format. For
    // this render alone: in floats, so its readers see exactly what
    // computing them tile by tile would have given them (sharing one is a
    // saving, never a change of pixels).
    const bool kept = keptInCache(node);
    const bool half = kept && settings_.halfIntermediates;
    const std::size_t bytes = static_cast<std::size_t>(paddedPixels(region.width)) * 4 * region.height * (half ? 2 : 4);
    const std::size_t budget = kept ? settings_.cache->budget() : kRenderOnlyIntermediateBytes;
    if (bytes > budget) {
      // Too large to store: computed tile by tile instead.
      shared_.erase(&node);
      return;
    }
    auto pixels = std::make_shared<StoredPixels>(region, half);
    const Image& input = *node.inputs()[0];
    forEachTile(region, chooseTileShape(input, region), [&](std::size_t, const PixelRect& tile) {
      TileBuffer buffer(tile);
      evaluate(input, buffer.view());
      pixels->write(buffer.constView());
    });
    if (kept) settings_.cache->insert(node.identifier(), half, pixels);
    stored_[&node] = std::move(pixels);
    return;
  }
  // A whole-region kernel: one call over everything this render needs. Its
  // inputs are computed tile by tile on the render's threads (the pixels do
  // not depend on the tiling), and it writes straight into the stored pixels.
  const auto& g = static_cast<const GeneralKernelImage&>(node);
  const std::vector<PixelRect> regions = inputRegions(node, region);
  std::vector<TileBuffer> inputs;
  std::vector<ConstTileView> views;
  for (std::size_t i = 0; i < regions.size(); ++i) {
    inputs.emplace_back(regions[i]);
    if (!regions[i].isEmpty()) {
      const Image& input = *node.inputs()[i];
      const TileView whole = inputs.back().view();
      forEachTile(regions[i], chooseTileShape(input, regions[i]),
                  [&](std::size_t, const PixelRect& tile) { evaluate(input, subview(whole, tile)); });
    }
    views.push_back(inputs.back().constView());
  }
  auto pixels = std::make_shared<StoredPixels>(region, false);
  g.processor.process(TileView{region, static_cast<float*>(pixels->data), static_cast<std::ptrdiff_t>(pixels->stride)},
                      views);
  stored_[&node] = std::move(pixels);
}

void Render::reduce(const ReductionImage& node) {
  const PixelRect region = node.region;
  std::array<PixelF, 2> result{};
  if (region.isEmpty()) {
    reductions_[&node] = result;
    return;
  }
  const Image& input = *node.inputs()[0];
  const std::int64_t columns = (region.width + kReductionTileSize - 1) / kReductionTileSize;
  const std::int64_t rowsOfTiles = (region.height + kReductionTileSize - 1) / kReductionTileSize;
  const auto tileCount = static_cast<std::size_t>(columns * rowsOfTiles);
  if (node.operation == ReductionImage::Operation::average) {
    std::vector<std::array<double, 4>> partial(tileCount);
    forEachTile(region, {kReductionTileSize, kReductionTileSize}, [&](std::size_t index, const PixelRect& tile) {
      TileBuffer buffer(tile);
      evaluate(input, buffer.view());
      std::array<double, 4> sum{};
      for (std::int64_t y = tile.y; y < tile.maxY(); ++y) {
        const float* p = buffer.view().row(y);
        std::array<double, 4> rowSum{};
        for (std::int64_t x = 0; x < tile.width; ++x, p += 4)
          for (int c = 0; c < 4; ++c) rowSum[c] += p[c];
        for (int c = 0; c < 4; ++c) sum[c] += rowSum[c];
      }
      partial[index] = sum;
    });
    std::array<double, 4> total{};
    for (const auto& p : partial)
      for (int c = 0; c < 4; ++c) total[c] += p[c];
    const double count = static_cast<double>(region.width) * static_cast<double>(region.height);
    result[0] = {static_cast<float>(total[0] / count), static_cast<float>(total[1] / count),
                 static_cast<float>(total[2] / count), static_cast<float>(total[3] / count)};
  } else {
    constexpr float inf = std::numeric_limits<float>::infinity();
    std::vector<std::array<float, 8>> partial(tileCount);
    forEachTile(region, {kReductionTileSize, kReductionTileSize}, [&](std::size_t index, const PixelRect& tile) {
      TileBuffer buffer(tile);
      evaluate(input, buffer.view());
      std::array<float, 8> mm{inf, inf, inf, inf, -inf, -inf, -inf, -inf};
      for (std::int64_t y = tile.y; y < tile.maxY(); ++y) {
        const float* p = buffer.view().row(y);
        for (std::int64_t x = 0; x < tile.width; ++x, p += 4) {
          for (int c = 0; c < 4; ++c) {
            mm[c] = std::fmin(mm[c], p[c]);
            mm[4 + c] = std::fmax(mm[4 + c], p[c]);
          }
        }
      }
      partial[index] = mm;
    });
    std::array<float, 8> mm{inf, inf, inf, inf, -inf, -inf, -inf, -inf};
    for (const auto& p : partial) {
      for (int c = 0; c < 4; ++c) {
        mm[c] = std::fmin(mm[c], p[c]);
        mm[4 + c] = std::fmax(mm[4 + c], p[4 + c]);
      }
    }
    // A channel with nothing but NaNs has no minimum or maximum.
    for (int c = 0; c < 4; ++c) {
      if (mm[c] > mm[4 + c]) mm[c] = mm[4 + c] = std::numeric_limits<float>::quiet_NaN();
    }
    result[0] = {mm[0], mm[1], mm[2], mm[3]};
    result[1] = {mm[4], mm[5], mm[6], mm[7]};
  }
  reductions_[&node] = result;
}

TileShape Render::chooseTileShape(const Image& root, const PixelRect& bounds) const {
  const std::vector<const Image*> order = postorder(root);
  bool pointwise = true;
  std::int64_t size = kTileSize;
  while (size > kMinimumTileSize) {
    std::unordered_map<const Image*, PixelRect> regions;
    regions[&root] = PixelRect{bounds.x, bounds.y, std::min(size, bounds.width), std::min(size, bounds.height)};
    std::int64_t largest = 0;
    pointwise = true;
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
      const Image& node = **it;
      const PixelRect region = regions[&node];
      if (region.isEmpty()) continue;
      if (&node == &root) largest = region.area();
      if (materialises(node) || stored_.count(&node)) continue;
      const std::vector<PixelRect> inputs = inputRegions(node, region);
      largest = std::max(largest, temporaryArea(node, region, inputs, settings_.highQualityDownsample));
      for (std::size_t i = 0; i < inputs.size(); ++i) {
        // Any input region that is not the output region means a
        // neighbourhood (or a move, which square tiles do not mind either).
        if (!inputs[i].isEmpty() && !region.contains(inputs[i])) pointwise = false;
        PixelRect& target = regions[node.inputs()[i].get()];
        target = target.unionWith(inputs[i]);
      }
    }
    if (largest <= kTileRegionLimit) break;
    size /= 2;
  }
  if (pointwise) return kPointwiseTile;
  return {size, size};
}

void Render::forEachTile(const PixelRect& bounds, TileShape shape,
                         const std::function<void(std::size_t index, const PixelRect& tile)>& body) const {
  if (bounds.isEmpty()) return;
  const std::int64_t columns = (bounds.width + shape.width - 1) / shape.width;
  const std::int64_t rows = (bounds.height + shape.height - 1) / shape.height;
  const auto count = static_cast<std::size_t>(columns * rows);
  parallelFor(count, [&](std::size_t index) {
    checkStop();
    const auto column = static_cast<std::int64_t>(index) % columns;
    const auto row = static_cast<std::int64_t>(index) / columns;
    const PixelRect tile =
        PixelRect{bounds.x + column * shape.width, bounds.y + row * shape.height, shape.width, shape.height}
            .intersection(bounds);
    body(index, tile);
  });
}

// ---------------------------------------------------------------- evaluation

void Render::evaluate(const Image& node, const TileView& destination) const {
  if (destination.rect.isEmpty()) return;
  if (auto it = stored_.find(&node); it != stored_.end()) {
    const PixelRect inner = destination.rect.intersection(node.pixelBounds());
    if (it->second->rect.contains(inner)) {
      clearOutside(destination, inner);
      it->second->read(subview(destination, inner));
      return;
    }
  }
  switch (node.kind()) {
    case Image::Kind::bitmap: evaluateBitmap(static_cast<const BitmapImage&>(node), destination); return;
    case Image::Kind::constant: fill(destination, static_cast<const ConstantImage&>(node).premultiplied); return;
    case Image::Kind::crop:
    case Image::Kind::intermediate: {
      const PixelRect inner = destination.rect.intersection(node.pixelBounds());
      clearOutside(destination, inner);
      if (!inner.isEmpty()) evaluate(*node.inputs()[0], subview(destination, inner));
      return;
    }
    case Image::Kind::clamp: evaluateClamp(static_cast<const ClampImage&>(node), destination); return;
    case Image::Kind::transform: evaluateTransform(static_cast<const TransformImage&>(node), destination); return;
    case Image::Kind::lanczos: evaluateLanczos(static_cast<const LanczosImage&>(node), destination); return;
    case Image::Kind::colorKernel: evaluateColorChain(static_cast<const ColorKernelImage&>(node), destination); return;
    case Image::Kind::compositeKernel:
      evaluateComposite(static_cast<const CompositeKernelImage&>(node), destination);
      return;
    case Image::Kind::generalKernel: evaluateGeneral(static_cast<const GeneralKernelImage&>(node), destination); return;
    case Image::Kind::reduction: {
      auto it = reductions_.find(&node);
      clearOutside(destination, {});
      // A parent may ask for pixels beside the result (a composite over a
      // larger area); the reduction is computed only when its pixels are needed.
      if (destination.rect.intersection(node.pixelBounds()).isEmpty()) return;
      if (it == reductions_.end()) {
        reportIssue("A reduction was read before it was computed");
        return;
      }
      const auto& values = it->second;
      const auto count = static_cast<const ReductionImage&>(node).operation == ReductionImage::Operation::average ? 1 : 2;
      for (int i = 0; i < count; ++i) {
        if (i < destination.rect.x || i >= destination.rect.maxX() || 0 < destination.rect.y ||
            0 >= destination.rect.maxY()) {
          continue;
        }
        float* p = destination.pixel(i, 0);
        p[0] = values[i].r;
        p[1] = values[i].g;
        p[2] = values[i].b;
        p[3] = values[i].a;
      }
      return;
    }
  }
}

void Render::evaluateBitmap(const BitmapImage& node, const TileView& destination) const {
  const PixelRect inner = destination.rect.intersection(node.pixelBounds());
  clearOutside(destination, inner);
  const Bitmap& bitmap = node.bitmap;
  const std::size_t pixelBytes = bytesPerPixel(bitmap.format());
  for (std::int64_t y = inner.y; y < inner.maxY(); ++y) {
    // Row 0 of the bitmap is the top row: y = height − 1.
    const std::byte* source = bitmap.data() + static_cast<std::size_t>(bitmap.height() - 1 - y) * bitmap.rowBytes() +
                              static_cast<std::size_t>(inner.x) * pixelBytes;
    readSourceRow(bitmap.format(), node.alpha, source, destination.pixel(inner.x, y),
                  static_cast<std::size_t>(inner.width));
  }
}

void Render::evaluateClamp(const ClampImage& node, const TileView& destination) const {
  const Image& input = *node.inputs()[0];
  const PixelRect bounds = input.pixelBounds();
  if (bounds.contains(destination.rect)) {
    evaluate(input, destination);
    return;
  }
  const PixelRect region = clampedRegion(destination.rect, bounds);
  if (region.isEmpty()) {
    clearOutside(destination, {});
    return;
  }
  const PixelRect inner = destination.rect.intersection(bounds);
  if (!inner.isEmpty()) {
    // The pixels inside go straight into place; each row is then extended
    // with its edge pixels, and the rows beyond copy the nearest full row.
    evaluate(input, subview(destination, inner));
    for (std::int64_t y = inner.y; y < inner.maxY(); ++y) {
      const float* first = destination.pixel(inner.x, y);
      const float* last = destination.pixel(inner.maxX() - 1, y);
      for (float* p = destination.row(y); p != first; p += 4) std::memcpy(p, first, 16);
      float* end = destination.row(y) + destination.rect.width * 4;
      for (float* p = destination.pixel(inner.maxX(), y); p != end; p += 4) std::memcpy(p, last, 16);
    }
    const auto rowBytes = static_cast<std::size_t>(destination.rect.width) * 16;
    for (std::int64_t y = destination.rect.y; y < inner.y; ++y) std::memcpy(destination.row(y), destination.row(inner.y), rowBytes);
    for (std::int64_t y = inner.maxY(); y < destination.rect.maxY(); ++y) {
      std::memcpy(destination.row(y), destination.row(inner.maxY() - 1), rowBytes);
    }
    return;
  }
  TileBuffer buffer(region);
  evaluate(input, buffer.view());
  const ConstTileView source = buffer.constView();
  for (std::int64_t y = destination.rect.y; y < destination.rect.maxY(); ++y) {
    const std::int64_t sy = clampIndex(y, region.y, region.maxY() - 1);
    float* target = destination.row(y);
    for (std::int64_t x = destination.rect.x; x < destination.rect.maxX(); ++x, target += 4) {
      const float* p = source.pixel(clampIndex(x, region.x, region.maxX() - 1), sy);
      std::memcpy(target, p, 16);
    }
  }
}

void Render::resampleSeparable(const Image& node, ResamplingFilter fx, double sx, double ox, ResamplingFilter fy,
                               double sy, double oy, const TileView& destination) const {
  const Image& input = *node.inputs()[0];
  const PixelRect out = destination.rect;
  // The render's weights where they cover the tile, else the tile's own.
  const auto covers = [](const std::shared_ptr<const AxisWeights>& w, std::int64_t start, std::int64_t count) {
    return w && start >= w->outputStart && start + count <= w->outputStart + w->outputCount;
  };
  std::shared_ptr<const AxisWeights> wx, wy;
  if (const auto found = resampling_.find(&node); found != resampling_.end()) {
    if (covers(found->second.x, out.x, out.width)) wx = found->second.x;
    if (covers(found->second.y, out.y, out.height)) wy = found->second.y;
  }
  if (!wx) wx = std::make_shared<const AxisWeights>(axisWeights(fx, sx, ox, out.x, out.width));
  if (!wy) wy = std::make_shared<const AxisWeights>(axisWeights(fy, sy, oy, out.y, out.height));
  std::int64_t x0, x1, y0, y1;
  sourceSpan(*wx, out.x, out.width, x0, x1);
  sourceSpan(*wy, out.y, out.height, y0, y1);
  const PixelRect region = PixelRect{x0, y0, x1 - x0, y1 - y0}.intersection(input.pixelBounds());
  if (region.isEmpty()) {
    clearOutside(destination, {});
    return;
  }
  // The source is read in bands of rows, so a strong reduction (a thumbnail
  // of a large image) never holds its whole footprint at once.
  TileBuffer horizontal(PixelRect{out.x, region.y, out.width, region.height});
  const std::int64_t bandRows = std::clamp<std::int64_t>(kBandPixels / region.width, 1, region.height);
  for (std::int64_t y = region.y; y < region.maxY(); y += bandRows) {
    const PixelRect band{region.x, y, region.width, std::min(bandRows, region.maxY() - y)};
    TileBuffer source(band);
    evaluate(input, source.view());
    horizontalPass(source.constView(), *wx, subview(horizontal.view(), {out.x, band.y, out.width, band.height}));
  }
  verticalPass(horizontal.constView(), *wy, destination);
}

void Render::evaluateTransform(const TransformImage& node, const TileView& destination) const {
  const PixelRect inner = destination.rect.intersection(node.pixelBounds());
  clearOutside(destination, inner);
  if (inner.isEmpty()) return;
  const TileView target = subview(destination, inner);
  const Image& input = *node.inputs()[0];
  const TransformPlan plan = planTransform(node, settings_.highQualityDownsample);
  switch (plan.mode) {
    case TransformPlan::Mode::translate: {
      // Same pixels, other coordinates: evaluate straight into the tile.
      const TileView moved{{inner.x - plan.dx, inner.y - plan.dy, inner.width, inner.height}, target.data,
                           target.stride};
      evaluate(input, moved);
      return;
    }
    case TransformPlan::Mode::flip: {
      if (plan.signX > 0 && rowViewSafe_.count(&input)) {
        // Rows mirrored only: the input is evaluated straight into the
        // tile through a view that walks its rows backwards.
        const PixelRect source = flipRegion(plan, inner);
        const TileView mirrored{source, target.row(inner.maxY() - 1), -target.stride};
        evaluate(input, mirrored);
        return;
      }
      // The mirrored block once, then its rows (and, for x, its pixels) in
      // reverse: exact, with no resampling.
      TileBuffer buffer(flipRegion(plan, inner));
      evaluate(input, buffer.view());
      const ConstTileView source = buffer.constView();
      for (std::int64_t y = inner.y; y < inner.maxY(); ++y) {
        const std::int64_t sy = plan.signY > 0 ? y - plan.dy : plan.dy - y - 1;
        const float* from = source.row(sy);
        float* to = target.row(y);
        if (plan.signX > 0) {
          std::memcpy(to, from, static_cast<std::size_t>(inner.width) * 4 * sizeof(float));
        } else {
          for (std::int64_t i = 0; i < inner.width; ++i) {
            std::memcpy(to + 4 * i, from + 4 * (inner.width - 1 - i), 4 * sizeof(float));
          }
        }
      }
      return;
    }
    case TransformPlan::Mode::separable:
      resampleSeparable(node, plan.filterX, plan.scaleX, plan.offsetX, plan.filterY, plan.scaleY, plan.offsetY,
                        target);
      return;
    case TransformPlan::Mode::general: break;
  }
  const PixelRect region = generalTransformRegion(node, inner).intersection(input.pixelBounds());
  if (region.isEmpty()) {
    clearOutside(target, {});
    return;
  }
  TileBuffer buffer(region);
  evaluate(input, buffer.view());
  const ConstTileView source = buffer.constView();
  const AffineTransform& inv = node.inverse;
  if (node.sampling == Image::Sampling::nearest) {
    for (std::int64_t y = inner.y; y < inner.maxY(); ++y) {
      float* p = target.row(y);
      for (std::int64_t x = inner.x; x < inner.maxX(); ++x, p += 4) {
        const Point s = inv.apply({static_cast<double>(x) + 0.5, static_cast<double>(y) + 0.5});
        const PixelF v = source.read(static_cast<std::int64_t>(std::floor(s.x)), static_cast<std::int64_t>(std::floor(s.y)));
        p[0] = v.r;
        p[1] = v.g;
        p[2] = v.b;
        p[3] = v.a;
      }
    }
    return;
  }
  const float weight = 1.0f / static_cast<float>(plan.samplesX * plan.samplesY);
  for (std::int64_t y = inner.y; y < inner.maxY(); ++y) {
    float* p = target.row(y);
    for (std::int64_t x = inner.x; x < inner.maxX(); ++x, p += 4) {
      float r = 0, g = 0, b = 0, a = 0;
      for (int j = 0; j < plan.samplesY; ++j) {
        for (int i = 0; i < plan.samplesX; ++i) {
          const Point at{static_cast<double>(x) + (i + 0.5) / plan.samplesX,
                         static_cast<double>(y) + (j + 0.5) / plan.samplesY};
          const Point s = inv.apply(at);
          const PixelF v = source.sample(s.x, s.y);
          r += v.r;
          g += v.g;
          b += v.b;
          a += v.a;
        }
      }
      p[0] = r * weight;
      p[1] = g * weight;
      p[2] = b * weight;
      p[3] = a * weight;
    }
  }
}

void Render::evaluateLanczos(const LanczosImage& node, const TileView& destination) const {
  const PixelRect inner = destination.rect.intersection(node.pixelBounds());
  clearOutside(destination, inner);
  if (inner.isEmpty()) return;
  resampleSeparable(node, ResamplingFilter::lanczos3, node.scaleX, 0, ResamplingFilter::lanczos3, node.scaleY, 0,
                    subview(destination, inner));
}

void Render::evaluateRows(const Image& node, const TileView& destination, RowSink& sink) const {
  if (node.kind() == Image::Kind::colorKernel && !stored_.count(&node) &&
      node.pixelBounds().contains(destination.rect)) {
    evaluateColorChain(static_cast<const ColorKernelImage&>(node), destination, &sink);
    return;
  }
  evaluate(node, destination);
  const auto width = static_cast<std::size_t>(destination.rect.width);
  for (std::int64_t y = destination.rect.y; y < destination.rect.maxY(); ++y)
    sink.interleaved(destination.rect.x, y, destination.row(y), width);
}

Render::ColorRun Render::colorRun(const ColorKernelImage& top, const PixelRect& inner) const {
  // Fuse the run of colour kernels below this one that cover the same pixels.
  // Crops, clamps and intermediates that are not kept pass these pixels on
  // unchanged, so the run goes on through them: a pass back into premultiplied
  // floats and out again would only cost time (and, for translucent pixels,
  // the rounding of a multiply and a divide by alpha).
  // So does a whole-pixel mirroring, a crop and the same mirroring again
  // (the second undoes the first).
  const auto mirroring = [&](const Image* node, TransformPlan& plan) {
    if (node->kind() != Image::Kind::transform || stored_.count(node)) return false;
    plan = planTransform(static_cast<const TransformImage&>(*node), settings_.highQualityDownsample);
    return plan.mode == TransformPlan::Mode::flip && (plan.signX < 0 || plan.dx == 0) &&
           (plan.signY < 0 || plan.dy == 0);
  };
  const auto throughMirrors = [&](const Image* node) -> const Image* {
    TransformPlan outer, back;
    if (!mirroring(node, outer) || !node->pixelBounds().contains(inner)) return nullptr;
    const PixelRect mirrored = flipRegion(outer, inner);
    const Image* crop = node->inputs()[0].get();
    if (crop->kind() != Image::Kind::crop || stored_.count(crop) || !crop->pixelBounds().contains(mirrored)) {
      return nullptr;
    }
    const Image* second = crop->inputs()[0].get();
    if (!mirroring(second, back) || !second->pixelBounds().contains(mirrored) || back.signX != outer.signX ||
        back.signY != outer.signY || back.dx != outer.dx || back.dy != outer.dy) {
      return nullptr;
    }
    return second->inputs()[0].get();
  };
  const auto passOn = [&](const Image* node) {
    while (!stored_.count(node)) {
      const Image::Kind kind = node->kind();
      const bool unchanged = ((kind == Image::Kind::crop || kind == Image::Kind::intermediate) &&
                              node->pixelBounds().contains(inner)) ||
                             (kind == Image::Kind::clamp && node->inputs()[0]->pixelBounds().contains(inner));
      if (unchanged) {
        node = node->inputs()[0].get();
      } else if (const Image* below = throughMirrors(node)) {
        node = below;
      } else {
        break;
      }
    }
    return node;
  };
  ColorRun run{{&top}, passOn(top.inputs()[0].get())};
  while (run.base->kind() == Image::Kind::colorKernel && run.base->pixelBounds().contains(inner) &&
         !stored_.count(run.base)) {
    run.chain.push_back(static_cast<const ColorKernelImage*>(run.base));
    run.base = passOn(run.base->inputs()[0].get());
  }
  return run;
}

void Render::evaluateColorChain(const ColorKernelImage& top, const TileView& destination, RowSink* sink) const {
  const PixelRect inner = destination.rect.intersection(top.pixelBounds());
  clearOutside(destination, inner);
  if (inner.isEmpty()) return;
  ColorRun run = colorRun(top, inner);
  const std::vector<const ColorKernelImage*>& chain = run.chain;
  const Image* base = run.base;
  const TileView region = subview(destination, inner);
  // A source that is cheap to read row by row is read just before its row
  // is processed, while the row is still in the L1 cache.
  const bool rowByRow = base->kind() == Image::Kind::bitmap || base->kind() == Image::Kind::constant;
  // Stored pixels under the run (an intermediate its readers share, a
  // whole-region kernel's output) go from their rows straight into the
  // planes, with the values a copy into the tile would have had.
  const StoredPixels* stored = rowByRow ? nullptr : storedCovering(*base, inner);
  if (!rowByRow && !stored) evaluate(*base, region);
  const auto width = static_cast<std::size_t>(inner.width);
  // A channel-wise run over a bitmap of a few codes: opaque rows look up.
  std::shared_ptr<const CodeTable> table;
  const Bitmap* bitmap = nullptr;
  if (base->kind() == Image::Kind::bitmap && base->pixelBounds().contains(inner) && !stored_.count(base) &&
      codeTablePays(static_cast<const BitmapImage*>(base)->bitmap.format(), renderPixels_)) {
    bitmap = &static_cast<const BitmapImage*>(base)->bitmap;
    const bool channelWise = std::all_of(chain.begin(), chain.end(), [this](const ColorKernelImage* node) {
      return isChannelWise(*node);
    });
    if (channelWise && hasCodeTables(bitmap->format())) table = codeTable(top, chain, bitmap->format());
  }
  // Otherwise the channel-wise kernels at the bottom of the run (a source's
  // decoding curve) take their opaque rows from a code table, and the rest
  // of the run goes on from the looked-up planes.
  std::shared_ptr<const CodeTable> bottomTable;
  std::size_t bottomCount = 0;
  if (bitmap && !table && hasCodeTables(bitmap->format())) {
    while (bottomCount < chain.size() &&
           isChannelWise(*chain[chain.size() - 1 - bottomCount])) {
      ++bottomCount;
    }
    if (bottomCount > 0 && bottomCount < chain.size()) {
      const std::vector<const ColorKernelImage*> bottom(chain.end() - static_cast<std::ptrdiff_t>(bottomCount),
                                                        chain.end());
      bottomTable = codeTable(*bottom.front(), bottom, bitmap->format());
    }
  }
  // A bitmap wholly under the run is read straight into the planes, without
  // the float row in between.
  const Bitmap* directBitmap = nullptr;
  AlphaMode directAlpha = AlphaMode::premultiplied;
  if (base->kind() == Image::Kind::bitmap && base->pixelBounds().contains(inner) && !stored_.count(base)) {
    directBitmap = &static_cast<const BitmapImage*>(base)->bitmap;
    directAlpha = static_cast<const BitmapImage*>(base)->alpha;
  }
  PlanarScratch scratch(width);
  const PlanarRow padded = scratch.row(paddedPixels(inner.width));
  const PlanarRow exact = scratch.row(width);
  for (std::int64_t y = inner.y; y < inner.maxY(); ++y) {
    float* pixels = region.row(y);
    if (table) {
      // Row 0 of the bitmap is the top row: y = height − 1.
      const std::byte* source = bitmap->data() +
                                static_cast<std::size_t>(bitmap->height() - 1 - y) * bitmap->rowBytes() +
                                static_cast<std::size_t>(inner.x) * bytesPerPixel(bitmap->format());
      // Into a sink the codes are looked up into the planes its writer takes
      // (the per-pixel path hands it the same planes), without the float
      // pixels in between.
      if (sink) {
        if (lookUpCodesToPlanar(table->format, table->lookup, source, exact)) {
          sink->planar(inner.x, y, exact);
          continue;
        }
      } else if (eightBit(table->format) ? lookUpRow<std::uint8_t>(*table, source, pixels, width)
                                         : lookUpRow<std::uint16_t>(*table, source, pixels, width)) {
        continue;
      }
    }
    if (bottomTable) {
      const std::byte* source = bitmap->data() +
                                static_cast<std::size_t>(bitmap->height() - 1 - y) * bitmap->rowBytes() +
                                static_cast<std::size_t>(inner.x) * bytesPerPixel(bitmap->format());
      const bool looked = lookUpCodesToPlanar(bottomTable->format, bottomTable->lookup, source, exact);
      if (looked) {
        if (y + 1 < inner.maxY()) {
          const std::byte* next = source - bitmap->rowBytes();
          const std::size_t bytes = width * bytesPerPixel(bitmap->format());
          for (std::size_t offset = 0; offset < bytes; offset += 64) __builtin_prefetch(next + offset, 0, 3);
        }
        for (auto it = chain.rbegin() + static_cast<std::ptrdiff_t>(bottomCount); it != chain.rend(); ++it)
          runKernel(**it, padded);
        if (sink) {
          sink->planar(inner.x, y, exact);
        } else {
          rows::premultiplyFromPlanar(exact, pixels);
        }
        continue;
      }
    }
    const std::byte* direct = nullptr;
    if (directBitmap) {
      direct = directBitmap->data() + static_cast<std::size_t>(directBitmap->height() - 1 - y) * directBitmap->rowBytes() +
               static_cast<std::size_t>(inner.x) * bytesPerPixel(directBitmap->format());
    }
    if (stored) {
      stored->unpremultiplyRowToPlanar(inner.x, y, exact);
    } else if (!direct || !readSourceRowToPlanar(directBitmap->format(), directAlpha, direct, exact)) {
      if (rowByRow) evaluate(*base, subview(region, {inner.x, y, inner.width, 1}));
      rows::unpremultiplyToPlanar(pixels, exact);
    }
    // The next source row is fetched while the kernels work on this one: a
    // bitmap larger than the caches (a proxy) is otherwise read at the speed
    // one core's misses allow, with the kernels waiting.
    if (direct && y + 1 < inner.maxY()) {
      const std::byte* next = direct - directBitmap->rowBytes();
      const std::size_t bytes = width * bytesPerPixel(directBitmap->format());
      for (std::size_t offset = 0; offset < bytes; offset += 64) __builtin_prefetch(next + offset, 0, 3);
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) runKernel(**it, padded);
    if (sink) {
      sink->planar(inner.x, y, exact);
    } else {
      rows::premultiplyFromPlanar(exact, pixels);
    }
  }
}

std::shared_ptr<const CodeTable> Render::codeTable(const ColorKernelImage& top,
                                                   const std::vector<const ColorKernelImage*>& chain,
                                                   PixelFormat format) const {
  const bool replaced = std::find(chain.begin(), chain.end(), replacedTop_) != chain.end();
  std::shared_ptr<CodeTable> table;
  {
    std::lock_guard lock(top.tablesMutex);
    for (const auto& candidate : top.tables) {
      if (candidate->depth == chain.size() && candidate->format == format && candidate->replacedTop == replaced)
        table = candidate;
    }
    if (!table) {
      table = std::make_shared<CodeTable>();
      table->depth = chain.size();
      table->format = format;
      table->replacedTop = replaced;
      top.tables.push_back(table);
    }
  }
  // Not under the lock: the build runs in parallel (isolated, so no thread
  // in it picks up another tile), and tiles that need the table meanwhile
  // join in instead of building it again.
  tbb::collaborative_call_once(table->built, [&] {
    buildCodeTable(table.get(), chain, [this](const ColorKernelImage& kernel, const PlanarRow& row) {
      runKernel(kernel, row);
    });
  });
  return table->valid ? table : nullptr;
}

void Render::evaluateComposite(const CompositeKernelImage& node, const TileView& destination) const {
  const PixelRect inner = destination.rect.intersection(node.pixelBounds());
  clearOutside(destination, inner);
  if (inner.isEmpty()) return;
  const std::size_t count = node.inputs().size();
  // Inputs that are runs of colour kernels over one node (a look blended
  // over the picture it was made from) compute that node once: each run
  // then goes on from its pixels, row by row, straight into the
  // composite's planes.
  std::vector<ColorRun> runs(count);
  bool shared = false;
  for (std::size_t i = 0; i < count; ++i) {
    const Image& input = *node.inputs()[i];
    if (input.kind() == Image::Kind::colorKernel && !stored_.count(&input) && input.pixelBounds().contains(inner)) {
      runs[i] = colorRun(static_cast<const ColorKernelImage&>(input), inner);
    } else {
      runs[i] = {{}, &input};
    }
    for (std::size_t j = 0; j < i; ++j) shared = shared || runs[j].base == runs[i].base;
  }
  if (!shared) {
    for (ColorRun& run : runs) run = {{}, nullptr};
  }
  // Each source's pixels over `inner`: evaluated into a tile, or read in
  // place where they are stored as floats.
  std::vector<TileBuffer> inputs;
  inputs.reserve(count);
  std::vector<ConstTileView> sources;
  std::vector<std::size_t> bufferOf(count);
  std::vector<const Image*> evaluated;
  for (std::size_t i = 0; i < count; ++i) {
    const Image* source = shared ? runs[i].base : node.inputs()[i].get();
    const auto found = std::find(evaluated.begin(), evaluated.end(), source);
    if (shared && found != evaluated.end()) {
      bufferOf[i] = static_cast<std::size_t>(found - evaluated.begin());
      continue;
    }
    bufferOf[i] = sources.size();
    evaluated.push_back(source);
    if (const StoredPixels* stored = storedCovering(*source, inner); stored && !stored->half) {
      sources.push_back(stored->floatView());
      continue;
    }
    inputs.emplace_back(inner);
    evaluate(*source, inputs.back().view());
    sources.push_back(inputs.back().constView());
  }
  const auto width = static_cast<std::size_t>(inner.width);
  std::vector<std::unique_ptr<PlanarScratch>> scratch;
  for (std::size_t i = 0; i <= count; ++i) scratch.push_back(std::make_unique<PlanarScratch>(width));
  std::vector<PlanarRow> padded(count);
  for (std::size_t i = 0; i < count; ++i) padded[i] = scratch[i]->row(paddedPixels(inner.width));
  const PlanarRow output = scratch[count]->row(paddedPixels(inner.width));
  // A run whose lower part is another input's whole run (the look over the
  // picture it blends with) goes on from that input's unpremultiplied
  // planes: runs are computed shortest first, and `from[i]` is the input
  // whose planes run i starts from, `above[i]` how many of its kernels are
  // left to run on them.
  std::vector<std::size_t> order(count), from(count, count), above(count, 0);
  for (std::size_t i = 0; i < count; ++i) {
    order[i] = i;
    above[i] = runs[i].chain.size();
  }
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return runs[a].chain.size() < runs[b].chain.size(); });
  for (std::size_t i = 0; i < count; ++i)
    for (std::size_t j = 0; j < count && !runs[i].chain.empty(); ++j) {
      if (j == i || runs[j].chain.empty() || runs[j].chain.size() >= runs[i].chain.size()) continue;
      const auto at = std::find(runs[i].chain.begin(), runs[i].chain.end(), runs[j].chain.front());
      const auto position = static_cast<std::size_t>(at - runs[i].chain.begin());
      if (at != runs[i].chain.end() && runs[i].chain.size() - position == runs[j].chain.size() && position < above[i]) {
        from[i] = j;
        above[i] = position;
      }
    }
  const std::size_t planeBytes = width * sizeof(float);
  for (std::int64_t y = inner.y; y < inner.maxY(); ++y) {
    for (const std::size_t i : order) {
      const float* pixels = sources[bufferOf[i]].pixel(inner.x, y);
      if (runs[i].chain.empty()) {
        rows::deinterleave(pixels, scratch[i]->row(width));
        continue;
      }
      // As the run would compute it on its own: unpremultiplied, through
      // its kernels bottom up (premultiplied again below).
      const PlanarRow planes = scratch[i]->row(width);
      if (from[i] < count) {
        const PlanarRow start = scratch[from[i]]->row(width);
        std::memcpy(planes.r, start.r, planeBytes);
        std::memcpy(planes.g, start.g, planeBytes);
        std::memcpy(planes.b, start.b, planeBytes);
        std::memcpy(planes.a, start.a, planeBytes);
      } else {
        rows::unpremultiplyToPlanar(pixels, planes);
      }
      for (std::size_t k = above[i]; k-- > 0;) runKernel(*runs[i].chain[k], padded[i]);
    }
    for (std::size_t i = 0; i < count; ++i)
      if (!runs[i].chain.empty()) rows::premultiply(scratch[i]->row(width));
    node.row(padded, output);
    rows::interleave(scratch[count]->row(width), destination.pixel(inner.x, y));
  }
}

void Render::evaluateGeneral(const GeneralKernelImage& node, const TileView& destination) const {
  const PixelRect inner = destination.rect.intersection(node.pixelBounds());
  clearOutside(destination, inner);
  if (inner.isEmpty()) return;
  const std::vector<PixelRect> regions = inputRegions(node, inner);
  std::vector<TileBuffer> inputs;
  std::vector<ConstTileView> views;
  inputs.reserve(regions.size());
  for (std::size_t i = 0; i < regions.size(); ++i) {
    if (isInfinite(regions[i])) throw RenderError(RenderError::Code::infiniteRegion);
    inputs.emplace_back(regions[i]);
    if (!regions[i].isEmpty()) evaluate(*node.inputs()[i], inputs.back().view());
    views.push_back(inputs.back().constView());
  }
  node.processor.process(subview(destination, inner), views);
}

}  // namespace

void renderRows(const ImagePtr& image, const PixelRect& bounds, const RenderSettings& settings, RowSink& sink) {
  Render render(settings);
  if (sink.replacesTopRow() && image->kind() == Image::Kind::colorKernel) render.replaceTopRow(*image, sink);
  render.prepare(*image, bounds);
  if (sink.writesEightBitCodes()) render.runVariantsForEightBitCodes(*image);
  render.forEachTile(bounds, render.chooseTileShape(*image, bounds), [&](std::size_t, const PixelRect& tile) {
    TileBuffer buffer(tile);
    render.evaluateRows(*image, buffer.view(), sink);
  });
}

void renderTiles(const ImagePtr& image, const PixelRect& bounds, const RenderSettings& settings,
                 const std::function<void(const ConstTileView& tile)>& consume) {
  Render render(settings);
  render.prepare(*image, bounds);
  render.forEachTile(bounds, render.chooseTileShape(*image, bounds), [&](std::size_t, const PixelRect& tile) {
    TileBuffer buffer(tile);
    render.evaluate(*image, buffer.view());
    consume(buffer.constView());
  });
}

}  // namespace pelora::engine
