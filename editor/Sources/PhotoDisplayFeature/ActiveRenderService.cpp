/*
 * Turns a photo's render request into display images for an interactive view. The service copies
 * its current request and dependencies into a generator, which then answers either synchronously
 * or asynchronously with cancellation. Both paths go through renderNotingOutcome, so a photo whose
 * file cannot be read is noted, and one that yields a picture again loses its note.
 */
#include "PhotoDisplayFeature/ActiveRenderService.h"

#include "Concurrency/Cancellation.h"
#include "PhotoDisplayFeature/UnreadablePhotos.h"
#include "PhotoRenderingClient/PhotoRenderingClient.h"
#include "PhotoRenderingClient/ProxySizes.h"

namespace pelora {

namespace {

std::optional<DisplayImage> displayImage(std::optional<DisplayRenderResponse> response) {
  if (!response) return std::nullopt;
  return DisplayImage{response->outputScale, std::move(response->ciImage)};
}

}  // namespace

std::optional<DisplayImage> ActivePhotoGenerator::generate(const DisplayImageConfig& displayConfig) const {
  return withDependencies(dependencies, [&] {
    return displayImage(renderNotingOutcome(config.source, [&] {
      return dependency<PhotoRenderingClient>().fulfillForDisplay(displayConfig.outputScale, config);
    }));
  });
}

std::optional<DisplayImage> ActivePhotoGenerator::generateAsync(const DisplayImageConfig& displayConfig,
                                                                std::stop_token stop) const {
  return withDependencies(dependencies, [&] {
    return withStopToken(stop, [&] {
      // Cancellation is checked on both sides of the render: a stop requested beforehand starts no
      // work, and one that arrives during it discards the finished response.
      checkCancellation();
      auto response = renderNotingOutcome(config.source, [&] {
        return dependency<PhotoRenderingClient>().resolveForDisplay(displayConfig.outputScale, config);
      });
      checkCancellation();
      return displayImage(std::move(response));
    });
  });
}

double ActivePhotoGenerator::imageScaleForOutputScale(double outputScale) const {
  const auto native = config.orientedNativeSize();
  if (!native) return outputScale;
  return NativeDomainProxySize::select(outputScale, *native, config.effectiveGeometry()).scale;
}

DisplayImageGeneratorIdentity ActivePhotoGenerator::identity() const {
  // The caching mode says where a render keeps its textures, not what it
  // shows: a drag's live request and the record stored at its end are one
  // picture, which is not rendered a second time.
  RenderConfig picture = config;
  picture.caching = RenderConfig::CachingMode::maximum;
  // Hashed in its own statement, because the next one moves picture away and function arguments
  // have no fixed order of evaluation.
  const std::size_t hash = picture.hashValue();
  return DisplayImageGeneratorIdentity::of(std::move(picture), hash);
}

std::shared_ptr<const ActivePhotoGenerator> ActiveRenderService::generator() const {
  if (!config) return nullptr;
  return std::make_shared<const ActivePhotoGenerator>(*config, dependencies);
}

}  // namespace pelora
