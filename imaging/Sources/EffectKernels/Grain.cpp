/*
 * Lays procedural grain over an image: an optional blur comes first, then a noise texture is
 * composited on top with a weight that depends on luminance. The plan derived from the input and
 * the extent drives both stages. The texture comes from the render context's cache when there is
 * one and is otherwise built on the spot. The cache is filled on demand while a render waits, or
 * ahead of time by prepare; both go through store, which keeps the list of stored keys in step
 * with the storage under a mutex. The two kernels at the end do the per-pixel work.
 */
#include "EffectKernels/Grain.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <climits>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "ImageEngine/BuiltinFilters.h"
#include "ImageEngine/ImageContext.h"
#include "EffectKernels/GrainRows.h"
#include "EffectKernels/Sharpen.h"
#include "EffectKernels/ToolRows.h"

namespace pelora {

namespace {

// Mixes one more value into a running hash. The shifts of the seed make the order count, so
// swapping two members generally gives another hash.
std::size_t combine(std::size_t seed, std::size_t value) {
  return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

// A 64-bit mix (the finaliser of SplitMix64): every input bit reaches every
// output bit.
std::uint64_t mix64(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

// Uniform in [−1, 1) for one lattice point, channel and seed.
float latticeValue(std::int64_t i, std::int64_t j, std::uint64_t seedHash) {
  // The casts to unsigned make negative lattice coordinates wrap modulo 2⁶⁴, which is well
  // defined, so extents left of or below the origin work too.
  const std::uint64_t h =
      mix64(seedHash ^ mix64(static_cast<std::uint64_t>(i) * 0x9e3779b97f4a7c15ULL + static_cast<std::uint64_t>(j)));
  // The top 24 bits give 0…16777215, and a float holds each result exactly: 0 becomes −1, 8388608
  // becomes 0, and the largest stays just under 1.
  return static_cast<float>(static_cast<double>(h >> 40) * (2.0 / 16777216.0) - 1.0);
}

// m = 4·y'·(1 − y'), y' = Y^exponent, tabulated over Y in 0…1 and read with
// linear interpolation (the table depends only on the exponent).
class Envelope {
 public:
  static constexpr int kSteps = 4096;
  explicit Envelope(float exponent) : table_(kSteps + 2) {
    for (int i = 0; i <= kSteps; ++i) {
      const double shaped = i == 0 ? 0.0 : std::pow(static_cast<double>(i) / kSteps, static_cast<double>(exponent));
      // The curve is 0 at both ends and 1 where the shaped value is 0.5, so grain vanishes in
      // black and white. With exponent 1 the peak is at Y = 0.5, with exponent 2 at about 0.707.
      table_[static_cast<std::size_t>(i)] = static_cast<float>(4 * shaped * (1 - shaped));
    }
    // Y = 1 gives index 4096, and interpolation then reads entry 4097; the repeated last value
    // keeps that read inside the table.
    table_[kSteps + 1] = table_[kSteps];
  }
  float operator()(float Y) const {
    const float t = Y * kSteps;  // Y is in 0…1
    const auto i = static_cast<std::size_t>(t);
    const float f = t - static_cast<float>(i);
    return table_[i] + (table_[i + 1] - table_[i]) * f;
  }
  const float* data() const { return table_.data(); }

 private:
  std::vector<float> table_;
};

}  // namespace

// Two missing colour spaces are equal, one missing is not. Present ones may be distinct objects,
// so they are compared by value once the pointers differ. The hash below must cover no member that
// this ignores.
bool operator==(const GrainTextureCacheKey& a, const GrainTextureCacheKey& b) {
  if (a.seed != b.seed || a.scale != b.scale || a.extent != b.extent) return false;
  if (!a.colorSpace || !b.colorSpace) return !a.colorSpace && !b.colorSpace;
  return a.colorSpace == b.colorSpace || *a.colorSpace == *b.colorSpace;
}

}  // namespace pelora

std::size_t std::hash<pelora::GrainTextureCacheKey>::operator()(
    const pelora::GrainTextureCacheKey& key) const noexcept {
  using pelora::combine;
  const std::hash<double> number;
  // + 0.0 turns −0 into 0, which compares equal to it.
  std::size_t h = number(key.seed + 0.0);
  h = combine(h, number(key.scale + 0.0));
  h = combine(h, number(key.extent.x + 0.0));
  h = combine(h, number(key.extent.y + 0.0));
  h = combine(h, number(key.extent.width + 0.0));
  h = combine(h, number(key.extent.height + 0.0));
  h = combine(h, key.colorSpace ? 1 : 0);
  if (key.colorSpace) h = combine(h, key.colorSpace->hashValue());
  return h;
}

namespace pelora {

// ---------------------------------------------------------------- host arithmetic

GrainPlan GrainPlan::make(const GrainInput& input, double width, double height) {
  GrainPlan plan;
  const double shortSide = std::min(width, height);
  plan.k = shortSide / 4000;
  // Without a blur the sigma and decision keep their defaults; the filter tests the sigma before
  // it reads the decision.
  if (input.blur > 0) {
    plan.blurSigma = input.blur * 5 * plan.k;
    plan.blurDecision = BlurDownscaleDecision(width, height, plan.blurSigma);
  }
  // The fraction keeps the seed's sign: 3.25 gives 0.25, −3.25 gives −0.25.
  plan.seedFraction = input.seed - std::trunc(input.seed);
  // Width and height must be positive, as k is a divisor here.
  plan.inverseK = 1 / plan.k;
  // Larger scales give a smaller term and so coarser grain. With a short side of 4000, scale 0.5
  // gives 0.23, a lattice cell of about 4.3 pixels, and scale 1 gives 0.05, a cell of 20.
  // Multiplying by 1/k keeps that size in proportion to the picture.
  plan.sizeTerm = input.scale * -0.36 + 0.41;
  plan.convolves = shortSide > 1080 && input.scale >= 0.1;
  // Reaches 1 exactly at scale 0.1, so there is no jump; scale 0.025 gives 0.5. It has a meaning
  // only for scales of 0 and above, and the filter returns before using it unless the scale is
  // positive.
  plan.strength = input.scale < 0.1 ? std::sqrt(input.scale / 0.1) : 1;
  return plan;
}

// ---------------------------------------------------------------- cache

GrainTextureCache::GrainTextureCache(std::size_t countLimit, std::size_t byteLimit)
    : cache_({}, [countLimit, byteLimit](SimpleCache<Key, Entry>::Storage& storage) {
        storage.setCountLimit(countLimit);
        storage.setTotalCostLimit(static_cast<std::int64_t>(byteLimit));
        storage.setName("GrainTextureCache");
      }) {}

// Only looks up: a miss gives null, which texture takes as the cue to make the image.
ImagePtr GrainTextureCache::image(const Key& key) {
  auto entry = cache_.value(key);
  return entry ? entry->image : nullptr;
}

namespace {

// The bytes of the stored pixels of a texture of `key`: halves as the
// generator makes them, floats once convolved.
double textureBytes(const GrainTextureCacheKey& key, bool exactHalves) {
  // Four channels of 2 or 4 bytes: 6000 × 4000 pixels take 192 MB as halves and 384 MB as floats.
  // The result is a double so that a huge extent cannot overflow an integer.
  const Rect extent = key.extent.integral();
  return extent.width * extent.height * (exactHalves ? 8.0 : 16.0);
}

// The key's seed is already a fraction when the filter builds it, and taking the fraction again
// changes nothing. The blur is not in the key because the texture does not depend on it.
GrainPlan planOf(const GrainTextureCacheKey& key) {
  return GrainPlan::make(GrainInput{.seed = key.seed, .scale = key.scale}, key.extent.width, key.extent.height);
}

// Textures a display waits for render ahead of other loops on every core;
// those made ahead, on a few threads after everything else. Both as the
// engine's materialisations (rgbah intermediates, no cache), so that the
// pixels are the same whoever made them.
const ImageContext& onDemandContext() {
  static const ImageContext context(
      ImageContext::Options{.name = "GrainTexture", .cacheIntermediates = false, .interactive = true});
  return context;
}

const ImageContext& aheadContext() {
  static const ImageContext context(ImageContext::Options{.name = "GrainTextureAhead",
                                                          .cacheIntermediates = false,
                                                          .maximumThreads = ImageContext::editFollowingThreads(),
                                                          .background = true});
  return context;
}

}  // namespace

ImagePtr grainTexture(const GrainTextureCacheKey& key) {
  const GrainPlan plan = planOf(key);
  const Rect& E = key.extent;
  ImagePtr texture =
      toolGeneralKernel("grain_generate")->apply(E, {}, {plan.inverseK, plan.seedFraction, plan.sizeTerm});
  if (plan.convolves) {
    // Both sets of weights sum to 1, so a flat area keeps its value through the two passes.
    constexpr std::array<double, 9> soften{1.0 / 16, 1.0 / 8, 1.0 / 16, 1.0 / 8, 1.0 / 4,
                                           1.0 / 8,  1.0 / 16, 1.0 / 8, 1.0 / 16};
    constexpr std::array<double, 9> sharpen{0, -1, 0, -1, 5, -1, 0, -1, 0};
    // Clamping repeats the edge pixels, so the border is not mixed with emptiness outside; the
    // crop then brings the result back to the extent.
    texture = convolved3x3(convolved3x3(texture->clampedToExtent(), soften, 0), sharpen, 0)->croppedTo(E);
  }
  return texture;
}

ImagePtr GrainTextureCache::texture(const Key& key) {
  if (ImagePtr cached = image(key)) return cached;
  // The same flag picks the stored format and the byte cost. prepare derives it by the same rule,
  // so a key gets the same pixels whichever way it was made.
  return store(grainTexture(key), key, !planOf(key).convolves);
}

ImagePtr GrainTextureCache::store(const ImagePtr& image, const Key& key, bool exactHalves) {
  return store(image, key, exactHalves, onDemandContext());
}

ImagePtr GrainTextureCache::store(const ImagePtr& image, const Key& key, bool exactHalves,
                                  const ImageContext& context) {
  ImagePtr stored;
  try {
    stored = materialized(image, exactHalves ? PixelFormat::rgbah : PixelFormat::rgbaf, context);
  } catch (const RenderError&) {
    // The caller still gets a usable image, only not a stored one, and since nothing is cached the
    // next request tries again.
    return image;
  }
  // The cap lies below the largest 64-bit signed integer, about 9.22e18, so the cast cannot
  // overflow.
  cache_.setValue(Entry{stored}, key, static_cast<std::int64_t>(std::min(textureBytes(key, exactHalves), 9e18)));
  const std::lock_guard lock(storedMutex_);
  // Removing the key before appending it avoids duplicates and moves it to the newest end. Keys
  // that the storage has dropped by itself, under its own limits, are swept out here too.
  std::erase_if(stored_, [&](const Key& k) { return k == key || !cache_.storage().contains(k); });
  stored_.push_back(key);
  return stored;
}

// Returns how many textures were made, not counting those already present. A stop request is
// noticed between textures, so one that has begun is finished.
std::size_t GrainTextureCache::prepare(const std::vector<Key>& keys, std::stop_token stop) {
  std::size_t made = 0;
  for (const Key& key : keys) {
    if (stop.stop_requested()) break;
    if (cache_.storage().contains(key)) continue;
    const bool exactHalves = !planOf(key).convolves;
    const double needed = textureBytes(key, exactHalves);
    const auto fits = [&] {
      return count() < countLimit() && static_cast<double>(bytes()) + needed <= static_cast<double>(byteLimit());
    };
    // Room from the textures of other extents (another photo, or this one
    // at another size), oldest first.
    while (!fits()) {
      // The first key's extent stands for the whole batch: textures of that extent are never
      // pushed out here. Each turn takes one key off the list, even if the storage had already
      // lost its texture, so the loop ends.
      std::optional<Key> other;
      {
        const std::lock_guard lock(storedMutex_);
        const auto found = std::find_if(stored_.begin(), stored_.end(),
                                        [&](const Key& k) { return !(k.extent == keys.front().extent); });
        if (found == stored_.end()) break;
        other = *found;
        stored_.erase(found);
      }
      cache_.removeValue(*other);
    }
    // Ends the whole run, so later keys stay unmade even if a smaller one would fit.
    if (!fits()) break;
    store(grainTexture(key), key, exactHalves, aheadContext());
    ++made;
  }
  return made;
}

void GrainTextureCache::removeAll() {
  cache_.removeAll();
  const std::lock_guard lock(storedMutex_);
  stored_.clear();
}

std::size_t GrainTextureCache::count() { return cache_.storage().count(); }

std::size_t GrainTextureCache::countLimit() { return cache_.storage().countLimit(); }

std::size_t GrainTextureCache::bytes() { return static_cast<std::size_t>(cache_.storage().totalCost()); }

std::size_t GrainTextureCache::byteLimit() const { return static_cast<std::size_t>(cache_.totalCostLimit()); }

// A limit of 0 becomes 1 byte, too little for a texture, so prepare then makes nothing.
void GrainTextureCache::setByteLimit(std::size_t bytes) {
  // The storage reads a bound of 0 as none.
  cache_.setTotalCostLimit(static_cast<std::int64_t>(std::clamp<std::size_t>(bytes, 1, INT64_MAX)));
}

// ---------------------------------------------------------------- filter

ImagePtr GrainInput::apply(const ImagePtr& image) const { return applyToolFilter<CIGrainFilter>(*this, image); }

ImagePtr CIGrainFilter::outputImage() const {
  if (!inputImage) return nullptr;
  if (!hasUsableExtent(inputImage)) return inputImage;
  const GrainInput& c = input;
  const Rect E = inputImage->extent();
  const GrainPlan plan = GrainPlan::make(c, E.width, E.height);

  // Blurring comes before the grain, which therefore stays sharp, and it still applies when the
  // scale is 0.
  const ImagePtr base = plan.blurSigma > 0 ? toolBlur(inputImage, plan.blurSigma, plan.blurDecision) : inputImage;
  // Written as a negation so that a NaN scale also ends here.
  if (!(c.scale > 0)) return base;

  std::shared_ptr<GrainTextureCache> cache;
  if (const auto context = RenderContext::current()) cache = context->get<GrainCacheKey>();
  // Gains, colour amount and contrast are left out of the key, so changing them reuses the
  // texture; seeds 3.25 and 0.25 share one.
  const GrainTextureCacheKey key{plan.seedFraction, c.scale, E, inputImage->colorSpace()};
  // The cache keeps the texture as the composite reads it: softened and
  // re-sharpened where the image is large enough, since those steps depend
  // on nothing but the texture.
  const ImagePtr texture = cache ? cache->texture(key) : grainTexture(key);
  // The strength enters both the channel gains and the base gain, which the kernel multiplies
  // together. Grain below scale 0.1 thus fades with the square, scale / 0.1: at 0.05 it has half
  // its weight.
  const double b = plan.strength;
  return toolCompositeKernel("grain_composite")
      ->apply(E, {base, texture},
              {c.colorGrain,
               std::vector<double>{b * c.gains.red, b * c.gains.green, b * c.gains.blue, b * c.gains.base},
               c.shadowContrast});
}

// ---------------------------------------------------------------- kernels

GeneralKernelRef makeGrainGenerateKernel() {
  using K = ArgumentKind;
  return GeneralKernel::make("grain_generate", 0, {K::number, K::number, K::number}, [](const KernelArguments& a) {
    // Lattice cells per pixel: a short side of 2000 and scale 0.5 give 2 · 0.23 = 0.46, a cell of
    // about 2.2 pixels.
    const double step = a.number(0) * a.number(2);
    const double seed = a.number(1);
    // One hash per channel, from the seed's bits (3.25 and 0.25 leave the same
    // fraction, so they hash alike).
    std::array<std::uint64_t, 3> channelSeeds{};
    // Adding c + 1 sets the channels apart and keeps seed 0 from feeding 0 to mix64, which would
    // return 0.
    for (std::uint64_t c = 0; c < 3; ++c) channelSeeds[c] = mix64(std::bit_cast<std::uint64_t>(seed + 0.0) + c + 1);
    GeneralKernel::Processor processor;
    processor.regionOfInterest = [](std::size_t, const Rect& output) { return output; };
    processor.process = [step = step, seeds = channelSeeds](const TileView& out, std::span<const ConstTileView>) {
      const std::array<std::uint64_t, 3> channelSeeds = seeds;  // locals the stores cannot alias
      const std::int64_t width = out.rect.width;
      if (width <= 0 || out.rect.height <= 0) return;
      // What depends on x alone, once per tile: each column's lattice cell
      // and its eased fraction.
      std::vector<std::int64_t> cellOf(static_cast<std::size_t>(width));
      std::vector<std::int32_t> cellInRow(static_cast<std::size_t>(width));
      std::vector<float> easedX(static_cast<std::size_t>(width));
      for (std::int64_t k = 0; k < width; ++k) {
        // Positions are those of pixel centres in the image, not in the tile, so neighbouring
        // tiles meet without a seam.
        const double qx = (static_cast<double>(out.rect.x + k) + 0.5) * step;
        const double fi = std::floor(qx);
        cellOf[static_cast<std::size_t>(k)] = static_cast<std::int64_t>(fi);
        const auto tx = static_cast<float>(qx - fi);
        // Easing goes from 0 to 1 with zero slope at both ends, so the lattice lines do not show
        // as creases.
        easedX[static_cast<std::size_t>(k)] = tx * tx * (3 - 2 * tx);
      }
      // (A grain scale past 1.14 makes the step negative: cells then fall
      // with x.)
      const auto [lowest, highest] = std::minmax_element(cellOf.begin(), cellOf.end());
      const std::int64_t firstCell = *lowest;
      // One more than the cells spanned, because each pixel also blends its cell's right
      // neighbour: cells 7 to 9 need the four values 7 to 10.
      const auto cells = static_cast<std::size_t>(*highest - firstCell + 2);
      for (std::size_t k = 0; k < cellOf.size(); ++k) cellInRow[k] = static_cast<std::int32_t>(cellOf[k] - firstCell);
      // The lattice values of the rows j and j + 1 that the current pixel
      // row blends, per channel and cell: hashed once per lattice row and
      // tile rather than once per pixel row.
      std::vector<float> lattice[2];
      std::int64_t latticeRows[2] = {INT64_MIN, INT64_MIN};
      const auto fill = [&](std::vector<float>& values, std::int64_t j) {
        // Channels lie one after another, each `cells` long; the row function gets that length to
        // find them.
        values.resize(3 * cells);
        for (std::size_t c = 0; c < 3; ++c)
          for (std::size_t n = 0; n < cells; ++n)
            values[c * cells + n] = latticeValue(firstCell + static_cast<std::int64_t>(n), j, channelSeeds[c]);
      };
      for (std::int64_t y = out.rect.y; y < out.rect.maxY(); ++y) {
        const double qy = (static_cast<double>(y) + 0.5) * step;
        const double fj = std::floor(qy);
        const auto j = static_cast<std::int64_t>(fj);
        const auto ty = static_cast<float>(qy - fj);
        const float sy = ty * ty * (3 - 2 * ty);
        // Going from row 4 to 5, the upper lattice row already holds 5 and is swapped down, so
        // only row 6 is hashed. With a negative step the rows fall and both are hashed anew.
        if (latticeRows[0] != j) {
          if (latticeRows[1] == j) {
            std::swap(lattice[0], lattice[1]);
            std::swap(latticeRows[0], latticeRows[1]);
          } else {
            fill(lattice[0], j);
            latticeRows[0] = j;
          }
        }
        if (latticeRows[1] != j + 1) {
          fill(lattice[1], j + 1);
          latticeRows[1] = j + 1;
        }
        toolrows::grainRow(lattice[0].data(), lattice[1].data(), cells, cellInRow.data(), easedX.data(), sy, out.row(y),
                           static_cast<std::size_t>(width));
      }
    };
    return processor;
  });
}

CompositeKernelRef makeGrainCompositeKernel() {
  using K = ArgumentKind;
  return CompositeKernel::make(
      "grain_composite", 2, {K::number, K::vector, K::number}, [](const KernelArguments& a) {
        const float colorGrain = static_cast<float>(std::clamp(a.number(0), 0.0, 1.0));
        const auto& gains = a.vector(1);
        if (gains.size() != 4) throw KernelError("Kernel 'grain_composite' expects four gains");
        const float amount = static_cast<float>(0.1 * gains[3]);
        // The base gain scales all three channels: base 1 and red 1 give a red weight of 0.1.
        const float g[3] = {amount * static_cast<float>(gains[0]), amount * static_cast<float>(gains[1]),
                            amount * static_cast<float>(gains[2])};
        // The contrast is a power of two: 0 gives exponent 1, 1 gives 2 and moves the strongest
        // grain towards the highlights, −1 gives 0.5 and moves it to Y = 0.25.
        auto envelope = std::make_shared<const Envelope>(static_cast<float>(std::exp2(a.number(2))));
        const grainrows::Composite composite{envelope->data(), Envelope::kSteps, {g[0], g[1], g[2]}, colorGrain};
        // The composite holds only a raw pointer into the table, so the closure must also capture
        // the shared envelope to keep it alive while rows run.
        return CompositeKernel::RowFunction(
            [composite, envelope](std::span<const PlanarRow> in, const PlanarRow& out) {
              grainrows::composite(composite, in[0], in[1], out);
            });
      });
}

}  // namespace pelora
