// The grain tool: an optional pre-grain blur, a grain texture that depends
// only on the image's extent, the seed and the grain scale, and a composite
// of the two. Textures are kept in a small cache reachable through the render
// context, so repeated display renders of one photo reuse theirs whatever the
// other grain settings.
//
// Host arithmetic, for an extent of w × h pixels: k = min(w, h) / 4000;
// pre-grain blur σ = blur · 5 · k (blur ≤ 0: none), downscaled as
// BlurDownscaleDecision says; f = seed − trunc(seed) (sign kept); generator
// arguments (1/k, f, g) with g = scale · (−0.36) + 0.41; when min(w, h) >
// 1080 and scale ≥ 0.1 the texture is softened by a 3 × 3 binomial kernel
// and re-sharpened by a 3 × 3 Laplacian (both on the clamped texture, bias
// 0); strength b = √(scale / 0.1) below scale 0.1, else 1. scale ≤ 0 gives the
// blurred image without grain.
//
// Kernel "grain_generate" (1:1 general kernel without inputs: it needs the
// pixel position), arguments 1/k, f, g. Value noise, a pure function of the
// pixel centre p and the arguments: q = p · (1/k) · g in lattice units;
// every lattice point (i, j) carries, per colour channel c, a hash value
// h_c(i, j, f) uniform in [−1, 1); the channel is the bilinear blend of the
// four corners of q's cell under the weights s = t²(3 − 2t) of the fractional
// part t. Mean 0. Output (n_r, n_g, n_b, 1), each rounded to a half float so
// the texture cache stores it without loss.
//
// Kernel "grain_composite" (composite of the base image x and the texture n),
// arguments colorGrain κ, gains (G_r, G_g, G_b, G_base), shadowContrast σ_s.
// With Y the Rec. 709 luminance of x's unpremultiplied colour clamped to
// 0…1 (NaN as 0), y' = Y^(2^σ_s) and the midtone envelope m = 4 · y' · (1 − y')
// (tabulated at 4096 steps of Y and interpolated linearly):
//   d_c   = n_g + clamp(κ, 0, 1) · (n_c − n_g)   (monochrome grain from
//           the green plane, coloured as κ grows);
//   out_c = x_c + α · 0.1 · G_base · G_c · m · d_c, alpha kept.
// Zero gains add exactly 0: the output is then the base image's pixels.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string_view>
#include <vector>

#include "ImageEngine/ColorProfile.h"
#include "EffectKernels/ToolFilter.h"
#include "RenderContext/RenderContext.h"
#include "SimpleCaching/SimpleCache.h"

namespace pelora {

struct GrainInput {
  struct Gains {
    double red = 1;
    double green = 1;
    double blue = 1;
    double base = 1;
    bool operator==(const Gains&) const = default;
  };

  double seed = 0;
  double blur = 0.5;
  double scale = 0.5;
  Gains gains{};
  double shadowContrast = -0.5;
  double colorGrain = 0;

  // The grain over `image`, or `image` when the filter makes nothing.
  ImagePtr apply(const ImagePtr& image) const;
  bool operator==(const GrainInput&) const = default;
};

// The host arithmetic for one extent (see above).
struct GrainPlan {
  double k = 1;
  double blurSigma = 0;  // 0: no pre-grain blur
  BlurDownscaleDecision blurDecision;
  double seedFraction = 0;
  double inverseK = 1;
  double sizeTerm = 0;
  bool convolves = false;
  double strength = 1;

  static GrainPlan make(const GrainInput& input, double width, double height);
};

// What a texture is kept under: the seed's fractional part, the scale, the
// image's extent and its colour space. Colour spaces are equal when both are
// absent or both present and the same space.
struct GrainTextureCacheKey {
  double seed = 0;
  double scale = 0;
  Rect extent;
  ColorProfileRef colorSpace;

  friend bool operator==(const GrainTextureCacheKey& a, const GrainTextureCacheKey& b);
};

}  // namespace pelora

template <>
struct std::hash<pelora::GrainTextureCacheKey> {
  std::size_t operator()(const pelora::GrainTextureCacheKey& key) const noexcept;
};

namespace pelora {

class ImageContext;  // ImageEngine/ImageContext.h

// The texture of `key` as the composite reads it, not rendered yet: the
// generator over the key's extent with the key's seed fraction and scale,
// softened and re-sharpened where the extent calls for it (GrainPlan).
ImagePtr grainTexture(const GrainTextureCacheKey& key);

// Rendered grain textures as the composite reads them (softened and
// re-sharpened where the extent calls for it), at most `countLimit` of them
// and `byteLimit` bytes of pixels (least recently used go first). Safe for
// concurrent use: two renders that miss one key both generate and store,
// and the later store wins.
class GrainTextureCache : public RenderContextValue {
 public:
  using Key = GrainTextureCacheKey;
  // The stored texture: a source image over the materialised pixels, which
  // it owns for as long as it is cached or used.
  struct Entry {
    ImagePtr image;
  };

  static constexpr std::size_t defaultByteLimit = std::size_t{256} << 20;
  explicit GrainTextureCache(std::size_t countLimit, std::size_t byteLimit = defaultByteLimit);

  // The cached texture for `key`, or null.
  ImagePtr image(const Key& key);
  // The cached texture for `key`; when there is none, `grainTexture(key)`
  // rendered now ahead of other work on the machine's cores (a display
  // waits for it) and kept.
  ImagePtr texture(const Key& key);
  // Renders `image` into storage that keeps every value it has (half floats
  // when `exactHalves` says its values are halves, as the generator's are;
  // floats otherwise), caches it under `key` and answers the stored image.
  // When the pixels cannot be stored, answers `image` and caches nothing.
  ImagePtr store(const ImagePtr& image, const Key& key, bool exactHalves = true);
  // Makes ahead the textures of `keys` that are missing, in their order,
  // each with the pixels `texture` would give it, rendered as work nobody
  // waits for on a few threads. Room is made by letting go of textures of
  // other extents than the first key's; the making stops before a texture
  // that still does not fit (within the count or the bytes), and when
  // `stop` is asked. Answers how many it made.
  std::size_t prepare(const std::vector<Key>& keys, std::stop_token stop = {});
  void removeAll() override;
  std::size_t count();
  std::size_t countLimit();
  // The bytes of the kept textures' pixels, and their bound: lowering it
  // lets the least recently used go at once (a bound of at least one byte).
  std::size_t bytes();
  std::size_t byteLimit() const;
  void setByteLimit(std::size_t bytes);

 private:
  ImagePtr store(const ImagePtr& image, const Key& key, bool exactHalves, const ImageContext& context);

  SimpleCache<Key, Entry> cache_;
  // The keys stored, oldest first (some may have left the cache since).
  std::mutex storedMutex_;
  std::vector<Key> stored_;
};

// The render-context key of the grain texture cache.
struct GrainCacheKey {
  using Value = GrainTextureCache;
  static constexpr std::string_view name = "GrainCacheKey";
  GrainCacheKey() = delete;
};

class CIGrainFilter : public ToolFilter<GrainInput> {
 public:
  ImagePtr outputImage() const override;
};

GeneralKernelRef makeGrainGenerateKernel();
CompositeKernelRef makeGrainCompositeKernel();

}  // namespace pelora
