/*
 * Lists the sizes a photo can be rendered at, smallest first, and picks one for a display scale.
 * Both public types share the helpers: shortEdgeEntries produces the entries that shrink the
 * output, and selectFrom takes the first one large enough. selectFrom relies on an ordered,
 * non-empty list, which each candidates function provides.
 */
#include "PhotoRenderingClient/ProxySizes.h"

#include <algorithm>
#include <cmath>

#include "Coding/Hashing.h"

namespace pelora {

namespace {

struct Entry {
  ImageSize imageSize;
  Size outputSize;
  double scale;
};

std::vector<Entry> shortEdgeEntries(Size native, Size output, std::initializer_list<double> lengths) {
  std::vector<Entry> entries;
  for (double length : lengths) {
    const ImageSize imageSize = ImageSize::shortEdge(length);
    const Size scaled = imageSize.calculateSize(native);
    // The native ratios are carried over to the cropped output. With native 8192 × 4096, output
    // 4096 × 4096 and length 1024, the scaled size is 2048 × 1024, both ratios are 0.25 and the
    // entry's output is 1024 × 1024.
    const double sx = scaled.width / native.width, sy = scaled.height / native.height;
    const Size outputSize{output.width * sx, output.height * sy};
    const double scale = std::max(outputSize.width / output.width, outputSize.height / output.height);
    if (scale < 1) entries.push_back({imageSize, outputSize, scale});
  }
  return entries;
}

template <class Candidate>
Candidate selectFrom(const std::vector<Candidate>& candidates, double scale, Size native) {
  // The target is taken from the uncropped native size. For 8192 × 4096 at scale 0.25 it is 2048 ×
  // 1024, so a 1024 × 1024 output reaches exactly 0.5 and is chosen.
  const double target = std::ceil(scale * native.width) * std::ceil(scale * native.height);
  for (const auto& candidate : candidates)
    if (candidate.outputSize.width * candidate.outputSize.height / target >= 0.5) return candidate;
  return candidates.back();
}

}  // namespace

std::vector<NativeDomainProxySize> NativeDomainProxySize::candidates(Size native, const GeometryTransform& geometry) {
  const Size output = geometry.outputSize(native);
  std::vector<NativeDomainProxySize> result;
  // An uncropped 6000 × 4000 photo keeps 2560, which leaves about 0.41 of the area; at 4500 × 3000
  // it would leave about 0.73 and is dropped.
  for (const auto& entry : shortEdgeEntries(native, output, {1024, 2560, 5120}))
    if (entry.outputSize.width * entry.outputSize.height / (native.width * native.height) < 0.5)
      result.push_back({{entry.imageSize}, native, entry.outputSize, entry.scale});
  result.push_back({NativeDomainProxyConstraint::native(), native, output, 1});
  return result;
}

NativeDomainProxySize NativeDomainProxySize::select(double scale, Size native, const GeometryTransform& geometry) {
  return selectFrom(candidates(native, geometry), scale, native);
}

// Covers the same fields as the defaulted `==`; a new field joins the comparison by itself but the
// hash only when combined here.
std::size_t NativeDomainProxySize::hashValue() const {
  Hasher hasher;
  hasher.combine(constraint);
  hasher.combine(orientedNativeSize.width);
  hasher.combine(orientedNativeSize.height);
  hasher.combine(outputSize.width);
  hasher.combine(outputSize.height);
  hasher.combine(scale);
  return hasher.finalize();
}

std::vector<OutputImageSize> OutputImageSize::candidates(Size native, const GeometryTransform& geometry) {
  const Size output = geometry.outputSize(native);
  std::vector<OutputImageSize> result;
  for (const auto& entry : shortEdgeEntries(native, output, {512, 1024, 2048}))
    result.push_back({{entry.imageSize}, native, entry.outputSize, entry.scale});
  // With all three lengths kept there is no native entry, so even a large scale ends at 2048.
  if (result.size() < 3) result.push_back({{ImageSize::native()}, native, output, 1});
  return result;
}

OutputImageSize OutputImageSize::select(double scale, Size native, const GeometryTransform& geometry) {
  return selectFrom(candidates(native, geometry), scale, native);
}

}  // namespace pelora
