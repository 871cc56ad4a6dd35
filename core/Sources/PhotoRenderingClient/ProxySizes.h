// The sizes at which a photo's native-domain proxies exist (its decode scaled
// so that the short edge is 1024, 2560 or 5120, or native) and at which the
// passive displays render (short edge 512, 1024, 2048), what each yields
// after the edit's crop, and which one a render at a display scale uses.
// Pure arithmetic over the oriented native size and the geometry.
#pragma once

#include <vector>

#include "ImageSizing/ImageSize.h"
#include "CropModel/GeometryTransform.h"
#include "Geometry/Geometry.h"

namespace pelora {

struct NativeDomainProxyConstraint {
  ImageSize imageSize;

  static NativeDomainProxyConstraint shortEdge1024() { return {ImageSize::shortEdge(1024)}; }
  static NativeDomainProxyConstraint shortEdge2560() { return {ImageSize::shortEdge(2560)}; }
  static NativeDomainProxyConstraint shortEdge5120() { return {ImageSize::shortEdge(5120)}; }
  static NativeDomainProxyConstraint native() { return {ImageSize::native()}; }

  bool operator==(const NativeDomainProxyConstraint&) const = default;
  std::size_t hashValue() const { return imageSize.hashValue(); }
};

// Candidates for an oriented native size (w, h) and a geometry, with
// (W, H) the geometry's output size at native scale: for each short-edge
// length S, (w′, h′) = ⌊(w, h)·f⌋ with f the short-edge factor; the entry's
// outputSize is (W·w′/w, H·h′/h) and its scale the larger of the two ratios
// to (W, H); it is kept only when its scale is below 1.
struct NativeDomainProxySize {
  NativeDomainProxyConstraint constraint;
  Size orientedNativeSize;
  Size outputSize;
  double scale = 1;

  // Smallest first: 1024, 2560, 5120, each also dropped unless its output
  // area is below half of w·h; then always {native, (w, h), (W, H), 1}.
  static std::vector<NativeDomainProxySize> candidates(Size orientedNativeSize, const GeometryTransform& geometry);
  // The first candidate whose output area is at least half of the target
  // ⌈s·w⌉ × ⌈s·h⌉ (in doubles: scale 0 takes the first, NaN the last), else
  // the last one.
  static NativeDomainProxySize select(double scale, Size orientedNativeSize, const GeometryTransform& geometry);

  bool operator==(const NativeDomainProxySize&) const = default;
  std::size_t hashValue() const;
};

struct OutputImageConstraint {
  ImageSize imageSize;
  bool operator==(const OutputImageConstraint&) const = default;
};

struct OutputImageSize {
  OutputImageConstraint constraint;
  Size orientedNativeSize;
  Size outputSize;
  double scale = 1;

  // Smallest first: 512, 1024, 2048 (no area test); the native entry only
  // when fewer than three were kept.
  static std::vector<OutputImageSize> candidates(Size orientedNativeSize, const GeometryTransform& geometry);
  // As NativeDomainProxySize::select over these candidates.
  static OutputImageSize select(double scale, Size orientedNativeSize, const GeometryTransform& geometry);

  bool operator==(const OutputImageSize&) const = default;
};

}  // namespace pelora
