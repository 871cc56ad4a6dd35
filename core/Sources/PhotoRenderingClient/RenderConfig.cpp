/*
 * Derives the sizes of a render request and defines its identity. The descriptor's input type
 * picks the native size, and the effective geometry turns that into the output size. Equality and
 * hash read the same eight values.
 */
#include "PhotoRenderingClient/RenderConfig.h"

#include "Coding/Hashing.h"
#include "EditsModel/EditGeometry.h"

namespace pelora {

std::optional<Size> RenderConfig::orientedNativeSize() const {
  const auto size = config.orientedNativeSize(pipelineDescriptor.inputType());
  if (!size) return std::nullopt;
  const auto [width, height] = size->cgSize();
  return Size{width, height};
}

GeometryTransform RenderConfig::effectiveGeometry() const {
  return geometryTransform(edits.branch(&Edits::geometry));
}

std::optional<Size> RenderConfig::outputSize() const {
  const auto size = orientedNativeSize();
  if (!size) return std::nullopt;
  return effectiveGeometry().outputSize(*size);
}

// The edits are compared through their base value and two flags. A field added to the request must
// be added here and to hashValue, or requests differing only in it count as equal.
bool operator==(const RenderConfig& a, const RenderConfig& b) {
  return a.caching == b.caching && a.pipelineDescriptor == b.pipelineDescriptor && a.source == b.source &&
         a.config == b.config && a.edits.base == b.edits.base && a.edits.isBaseEnabled == b.edits.isBaseEnabled &&
         a.edits.isParentEnabled == b.edits.isParentEnabled && a.isUnavailable == b.isUnavailable;
}

std::size_t RenderConfig::hashValue() const {
  Hasher hasher;
  hasher.combine(caching);
  hasher.combine(pipelineDescriptor);
  hasher.combine(source);
  hasher.combine(config);
  hasher.combine(edits.base);
  hasher.combine(edits.isBaseEnabled);
  hasher.combine(edits.isParentEnabled);
  hasher.combine(isUnavailable);
  return hasher.finalize();
}

}  // namespace pelora
