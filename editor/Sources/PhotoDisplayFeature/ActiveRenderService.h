// The render request of the photo an interactive display shows, and the
// display-image generator the image model renders it through. The service
// keeps the dependency values in force where the display's state was made,
// so every render (on the main thread or in the model's task) uses them.
// A generator is its request: two generators are equal, and hash alike,
// exactly when their requests are, so the image model never renders an
// unchanged request again.
#pragma once

#include <memory>
#include <optional>
#include <stop_token>

#include "DisplayImage/DisplayImage.h"
#include "Dependencies/Dependencies.h"
#include "PhotoRenderingClient/RenderConfig.h"

namespace pelora {

class ActivePhotoGenerator final : public AsyncDisplayImageGenerating {
 public:
  ActivePhotoGenerator(RenderConfig config, DependencyValues dependencies)
      : config(std::move(config)), dependencies(std::move(dependencies)) {}

  const RenderConfig config;
  const DependencyValues dependencies;

  // What the render service already holds in memory at the config's output
  // scale; never renders. Errors of the service pass through.
  std::optional<DisplayImage> generate(const DisplayImageConfig& displayConfig) const override;
  // Renders what is missing; throws CancellationError once `stop` is requested.
  std::optional<DisplayImage> generateAsync(const DisplayImageConfig& displayConfig,
                                            std::stop_token stop) const override;
  // The scale of the proxy tier the render service uses at `outputScale`
  // for this request's crop: the first candidate (short edge 1024, 2560,
  // 5120, then native) whose output holds at least half of
  // ceil(s·w) × ceil(s·h) pixels. Without an oriented native size, the
  // requested scale itself.
  double imageScaleForOutputScale(double outputScale) const override;
  // The request's picture: two requests that differ only in their caching
  // mode are the same one.
  DisplayImageGeneratorIdentity identity() const override;

  friend bool operator==(const ActivePhotoGenerator& a, const ActivePhotoGenerator& b) { return a.config == b.config; }
  std::size_t hashValue() const { return config.hashValue(); }
};

// Shared by every copy of a display's state; main thread only.
class ActiveRenderService {
 public:
  explicit ActiveRenderService(DependencyValues dependencies) : dependencies(std::move(dependencies)) {}

  std::optional<RenderConfig> config;
  const DependencyValues dependencies;

  // None without a request.
  std::shared_ptr<const ActivePhotoGenerator> generator() const;

  // Equal when their requests are (two without a request are equal).
  friend bool operator==(const ActiveRenderService& a, const ActiveRenderService& b) { return a.config == b.config; }
};

}  // namespace pelora
