// What a grid cell or a passive photo view shows: a generator that can
// produce the picture and the picture's full-resolution size. From these and
// the pixel size of the view come the output configuration, the cache key,
// the picture the passive cache already holds and, when it holds none, a
// picture generated once through the cache.
#pragma once

#include <concepts>
#include <cstddef>
#include <functional>
#include <optional>
#include <stop_token>

#include "DisplayImage/DisplayImage.h"
#include "Geometry/Geometry.h"
#include "StaticImageView/Internal/PassiveDisplayImageCache.h"

namespace pelora {

// A generator of passive display images: a copyable value, safe to use from
// any thread.
//   cacheIdentity(): what the picture is of; generators with equal
//     identities must produce the same picture, as they share cache entries;
//   imageScaleForOutputScale(s): the scale at which the generator produces a
//     picture wanted at scale s of the full resolution (the configuration and
//     the cache key both use it);
//   generate(config, stop): the picture for the configuration, at an image
//     scale of the generator's choosing, or none; throws CancellationError
//     once `stop` is requested, or any error of its own.
template <class G>
concept PassiveDisplayImageGenerating =
    std::copy_constructible<G> &&
    requires(const G& generator, double scale, const DisplayImageConfig& config, std::stop_token stop) {
      typename G::CacheIdentity;
      { generator.cacheIdentity() } -> std::convertible_to<typename G::CacheIdentity>;
      { generator.imageScaleForOutputScale(scale) } -> std::convertible_to<double>;
      { generator.generate(config, stop) } -> std::convertible_to<std::optional<DisplayImage>>;
    } &&
    std::equality_comparable<typename G::CacheIdentity> &&
    requires(const typename G::CacheIdentity& identity) {
      { std::hash<typename G::CacheIdentity>()(identity) } -> std::convertible_to<std::size_t>;
    };

// The factor s0 by which a picture of `nativeSize` is reduced to cover
// `pixelSize` in both directions: the larger of min(1, P.width ÷ N.width)
// and min(1, P.height ÷ N.height); never above 1.
double passiveDisplayDownscaleFactor(Size nativeSize, Size pixelSize);

// The configuration at image scale s: offset (0, 0), scale s, size N × s
// (not rounded).
DisplayImageConfig passiveDisplayImageConfig(Size nativeSize, double imageScale);

// The passive cache's picture for `key`: held, shared with a render in flight,
// or made from `generate`'s display image placed into `config`. A generator
// that yields nothing fails with FailedToCreateCIImageError. Reads the
// cache client from the dependencies in effect.
using PassiveDisplayImageGenerate = std::function<std::optional<DisplayImage>(std::stop_token)>;
Bitmap resolvePassiveDisplayImage(const PassiveDisplayImageCacheKey& key, const DisplayImageConfig& config,
                                  PassiveDisplayImageGenerate generate);
std::optional<Bitmap> cachedPassiveDisplayImage(const PassiveDisplayImageCacheKey& key);

template <PassiveDisplayImageGenerating Generator>
struct PassiveDisplayImage {
  std::optional<Generator> generator;  // none while there is nothing to generate
  Size orientedNativeSize;             // full-resolution pixels, display orientation

  // Equal sizes and equal generator identities (two absent generators are
  // equal); nothing else of the generators is compared.
  friend bool operator==(const PassiveDisplayImage& a, const PassiveDisplayImage& b) {
    if (a.orientedNativeSize.width != b.orientedNativeSize.width ||
        a.orientedNativeSize.height != b.orientedNativeSize.height) {
      return false;
    }
    if (a.generator.has_value() != b.generator.has_value()) return false;
    return !a.generator || a.generator->cacheIdentity() == b.generator->cacheIdentity();
  }

  // The scale the generator produces at for the target pixel size P.
  std::optional<double> imageScale(Size pixelSize) const {
    if (!generator) return std::nullopt;
    return generator->imageScaleForOutputScale(passiveDisplayDownscaleFactor(orientedNativeSize, pixelSize));
  }

  std::optional<DisplayImageConfig> displayImageConfig(Size pixelSize) const {
    const auto scale = imageScale(pixelSize);
    if (!scale) return std::nullopt;
    return passiveDisplayImageConfig(orientedNativeSize, *scale);
  }

  // Depends on P only through the image scale.
  std::optional<PassiveDisplayImageCacheKey> cacheKey(Size pixelSize) const {
    const auto scale = imageScale(pixelSize);
    if (!scale) return std::nullopt;
    return PassiveDisplayImageCacheKey(typename Generator::CacheIdentity(generator->cacheIdentity()), *scale);
  }

  // The picture the passive cache holds for P; never renders or waits.
  std::optional<Bitmap> cachedImage(Size pixelSize) const {
    const auto key = cacheKey(pixelSize);
    if (!key) return std::nullopt;
    return cachedPassiveDisplayImage(*key);
  }

  // The picture for P, from the passive cache or generated through it; none
  // without a generator. Errors of the generator and of the cache propagate;
  // a cancelled caller stops waiting with CancellationError.
  std::optional<Bitmap> generateImage(Size pixelSize) const {
    const auto scale = imageScale(pixelSize);
    if (!scale) return std::nullopt;
    const DisplayImageConfig config = passiveDisplayImageConfig(orientedNativeSize, *scale);
    return resolvePassiveDisplayImage(
        PassiveDisplayImageCacheKey(typename Generator::CacheIdentity(generator->cacheIdentity()), *scale), config,
        [generator = *generator, config](std::stop_token stop) { return generator.generate(config, stop); });
  }
};

}  // namespace pelora
