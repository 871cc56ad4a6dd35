/*
 * Renders still pictures from a request and dependencies copied out of the service, so replacing
 * the service's request later leaves a generator already handed out unchanged.
 */
#include "PhotoDisplayFeature/PassiveRenderService.h"

#include "Concurrency/Cancellation.h"
#include "PhotoDisplayFeature/UnreadablePhotos.h"
#include "PhotoRenderingClient/PhotoRenderingClient.h"
#include "PhotoRenderingClient/ProxySizes.h"

namespace pelora {

double PassivePhotoGenerator::imageScaleForOutputScale(double outputScale) const {
  const auto native = config.orientedNativeSize();
  if (!native) return outputScale;
  return OutputImageSize::select(outputScale, *native, config.effectiveGeometry()).scale;
}

std::optional<DisplayImage> PassivePhotoGenerator::generate(const DisplayImageConfig& displayConfig,
                                                            std::stop_token stop) const {
  return withDependencies(dependencies, [&]() -> std::optional<DisplayImage> {
    return withStopToken(stop, [&]() -> std::optional<DisplayImage> {
      checkCancellation();
      auto response = renderNotingOutcome(config.source, [&] {
        return dependency<PhotoRenderingClient>().resolveForDisplay(displayConfig.outputScale, config);
      });
      // A stop that came during the render ends in an error here, so a late picture is not
      // delivered; the outcome has already been noted by then.
      checkCancellation();
      // No response is passed on as no image, not as an error.
      if (!response) return std::nullopt;
      return DisplayImage{response->outputScale, std::move(response->ciImage)};
    });
  });
}

std::optional<PassivePhotoGenerator> PassiveRenderService::generator() const {
  if (!config) return std::nullopt;
  return PassivePhotoGenerator{*config, dependencies};
}

}  // namespace pelora
