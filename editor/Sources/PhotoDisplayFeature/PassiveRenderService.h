// The render request of a photo shown as a still picture (a grid cell, the
// passive display), and the passive generator the static image views and
// their cache render it through. Like the active service it keeps the
// dependency values in force where its owner was made. The generator's
// cache identity is its request, so a picture of an older edit is never
// taken for the current one; it renders at the passive tiers (short edge
// 512, 1024, 2048, then native) so that nearby view sizes share a picture.
#pragma once

#include <optional>
#include <stop_token>

#include "Dependencies/Dependencies.h"
#include "DisplayImage/DisplayImage.h"
#include "PhotoRenderingClient/RenderConfig.h"

namespace pelora {

struct PassivePhotoGenerator {
  using CacheIdentity = RenderConfig;

  RenderConfig config;
  DependencyValues dependencies;

  const RenderConfig& cacheIdentity() const { return config; }
  // The scale of the first passive tier whose output holds at least half of
  // ceil(s·w) × ceil(s·h) pixels of the uncropped native size, else the
  // last tier's; without an oriented native size, `outputScale` itself.
  double imageScaleForOutputScale(double outputScale) const;
  // Renders the request at the config's output scale with the captured
  // dependencies; throws CancellationError once `stop` is requested.
  std::optional<DisplayImage> generate(const DisplayImageConfig& displayConfig, std::stop_token stop) const;
};

// One per displaying feature; copies of its state share it. Main thread only.
class PassiveRenderService {
 public:
  explicit PassiveRenderService(DependencyValues dependencies) : dependencies(std::move(dependencies)) {}

  std::optional<RenderConfig> config;
  const DependencyValues dependencies;

  // None without a request.
  std::optional<PassivePhotoGenerator> generator() const;

  friend bool operator==(const PassiveRenderService& a, const PassiveRenderService& b) { return a.config == b.config; }
};

}  // namespace pelora
