// The render request every part of the application hands to the render
// service: one photo with its pipeline, source, rendering configuration,
// effective edit and how much the service may cache while rendering it.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>

#include "EditsModel/EffectiveValue.h"
#include "EditsModel/Edits.h"
#include "Geometry/Geometry.h"
#include "ImageRenderingModel/ImageRenderingConfig.h"
#include "ImageSource/ImageSource.h"
#include "PipelineModel/PipelineDescriptor.h"

namespace pelora {

struct RenderConfig {
  // `maximum`: render inside the service's shared render context, whose
  // caches later renders reuse (the interactive display). `minimum`: render
  // on its own.
  enum class CachingMode { minimum, maximum };

  CachingMode caching = CachingMode::minimum;
  PipelineDescriptor pipelineDescriptor;
  ImageSourceReference source;
  ImageRenderingConfig config;
  EffectiveValue<Edits> edits;
  // The photo's file cannot be reached now.
  bool isUnavailable = false;

  // The size of the configuration part the descriptor's input selects;
  // nothing when that part is absent.
  std::optional<Size> orientedNativeSize() const;
  // The size of the rendered, cropped image at native scale: the edit's
  // geometry counts only when the edit is in effect. Nothing without an
  // oriented native size.
  std::optional<Size> outputSize() const;
  // The geometry in effect for the edit (defaults when the edit is off).
  GeometryTransform effectiveGeometry() const;

  friend bool operator==(const RenderConfig& a, const RenderConfig& b);
  std::size_t hashValue() const;
};

}  // namespace pelora

template <>
struct std::hash<pelora::RenderConfig> {
  std::size_t operator()(const pelora::RenderConfig& config) const noexcept { return config.hashValue(); }
};
