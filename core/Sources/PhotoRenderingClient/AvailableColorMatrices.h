// The camera colour matrices a photo can be rendered with, and how the
// edit's choice (or no choice) resolves to the transforms for white balance
// and for rendering. Stored with the photo's import record as JSON.
#pragma once

#include <optional>
#include <vector>

#include "Coding/Coding.h"
#include "EditsModel/ColorMatrixKey.h"
#include "ImageMetaModel/ColorMatrix.h"
#include "PhotoRenderingClient/RenderingMetadata.h"

namespace pelora {

// The transforms a render uses: for the white-balance controls and for
// turning camera values into linear sRGB.
struct ResolvedCameraToSRGBTransform {
  CameraToSRGB forWhiteBalance;
  CameraToSRGB forRendering;

  // The non-DNG list of the metadata: its white-balance transform and its
  // first option's transform.
  static ResolvedCameraToSRGBTransform fromLibRAWMetadata(const LibRAWRenderingMetadata& metadata);

  bool operator==(const ResolvedCameraToSRGBTransform&) const = default;
};

// The D65 transform LibRaw's metadata gives (its matrix and D65 gains) and
// the D50 one derived from it. An identity matrix keeps d50 = d65; so does a
// matrix or gains whose derivation is not finite (singular matrix, zero
// gain), which is logged.
struct LibRAWTransforms {
  CameraToSRGB d50;
  CameraToSRGB d65;

  static LibRAWTransforms fromMetadata(const LibRAWRenderingMetadata& metadata);
};

struct AvailableColorMatrices {
  struct Option {
    ColorMatrixKey key;
    CameraToSRGB transform;
    PELORA_RECORD(Option, key, transform)
  };

  std::vector<Option> options;
  CameraToSRGB transformForWhiteBalance;

  // RAW files other than DNG: `librawBuiltin` with d65, then (when the
  // metadata has one) `librawLegacyAlt` with the alternative matrix and
  // d65's gains; white balance with d50.
  static AvailableColorMatrices fromLibRAWMetadata(const LibRAWRenderingMetadata& metadata);
  // DNG files: one `librawBuiltin` option with d50; white balance with d50.
  static AvailableColorMatrices fromDNGLibRAWMetadata(const LibRAWRenderingMetadata& metadata);

  // With a key: its option (`option(for:)`), no other type tried. Without:
  // the best option of the first type that has one of pelora, adobe,
  // librawLegacyAlt, librawBuiltin. Nothing when no option is found.
  std::optional<ResolvedCameraToSRGBTransform> resolvedTransform(const std::optional<ColorMatrixKey>& key) const;
  // By id when the key has one and an option carries it (whatever its type),
  // else the best option of the key's type.
  std::optional<Option> option(const ColorMatrixKey& key) const;
  // The first option whose key has this id.
  std::optional<Option> option(const ColorMatrixID& id) const;
  // Among the options of the type, the one whose matrix storage is
  // lexicographically smallest (NaN pairs count as equal, a shorter list
  // first); ties keep the earlier option; gains play no part.
  std::optional<Option> bestOption(ColorMatrixType type) const;

  PELORA_RECORD(AvailableColorMatrices, options, transformForWhiteBalance)
};

}  // namespace pelora
