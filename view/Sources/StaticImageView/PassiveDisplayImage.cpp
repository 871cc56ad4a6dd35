/*
 * Works out the render scale and output configuration for a picture, and passes requests for it to
 * the cache client looked up at each call.
 */
#include "StaticImageView/PassiveDisplayImage.h"

#include "Concurrency/Cancellation.h"
#include "ImageSizing/ImageSize.h"
#include "Dependencies/Dependencies.h"

namespace pelora {

double passiveDisplayDownscaleFactor(Size nativeSize, Size pixelSize) {
  // A 4000 × 3000 picture for a 400 × 400 target gives the larger of 0.1 and 0.133, so about 533 ×
  // 400 pixels, which cover the target.
  return ImageSize::fill(pixelSize).scaleFactor(nativeSize);
}

DisplayImageConfig passiveDisplayImageConfig(Size nativeSize, double imageScale) {
  return {.outputOffset = {0, 0},
          .outputScale = imageScale,
          .outputSize = {nativeSize.width * imageScale, nativeSize.height * imageScale}};
}

Bitmap resolvePassiveDisplayImage(const PassiveDisplayImageCacheKey& key, const DisplayImageConfig& config,
                                  PassiveDisplayImageGenerate generate) {
  // The producer runs in the cache's shared computation, which outlives a
  // cancelled caller: it owns copies of what it uses.
  return dependency<PassiveDisplayImageCacheClient>().resolveImage(
      key, [config, generate = std::move(generate)]() -> ImagePtr {
        const std::optional<DisplayImage> image = generate(currentStopToken());
        // A null image stands for a generator that yielded nothing; the cache turns it into
        // FailedToCreateCIImageError.
        if (!image) return nullptr;
        return image->outputImage(config);
      });
}

std::optional<Bitmap> cachedPassiveDisplayImage(const PassiveDisplayImageCacheKey& key) {
  return dependency<PassiveDisplayImageCacheClient>().fulfillImage(key);
}

}  // namespace pelora
