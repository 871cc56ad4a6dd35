// What the Lensfun lens database says about cameras, lenses and their
// calibrations, as plain values. Floats are 32-bit as the database stores
// them; lists keep the order in which the loader met the XML elements.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "Coding/Coding.h"
#include "Coding/Hashing.h"

namespace pelora {

enum class LensfunCalibrationType { distortion, tca, vignetting };

// One `distortion`, `tca` or `vignetting` element of a lens. The
// coefficients are in a fixed order per type and model:
//   distortion poly3: k1 (empty when k1 is missing); poly5: k1, k2;
//   ptlens: a, b, c; other models: none;
//   tca linear: kr, kb; poly3: vr, vb, cr, cb, br, bb; other models: none;
//   vignetting (any model): k1, k2, k3.
struct LensfunCalibration {
  LensfunCalibrationType type = LensfunCalibrationType::distortion;
  std::string model;
  std::optional<float> aperture;  // vignetting only
  float aspectRatio = 1.5f;       // never below 1
  std::vector<float> coefficients;
  float cropFactor = 1.0f;
  float focalLength = 0;
  std::optional<float> focusDistance;  // vignetting only

  bool operator==(const LensfunCalibration&) const = default;
};

// The calibrations of one lens that share a crop factor, in document order.
struct LensfunCalibrationSet {
  float cropFactor = 1.0f;
  std::vector<LensfunCalibration> calibrations;
  bool operator==(const LensfunCalibrationSet&) const = default;
};

struct LensfunCameraInfo {
  std::string maker;
  std::string model;
  std::string mount;  // the last one given; empty when none
  float cropFactor = 1.0f;
  bool operator==(const LensfunCameraInfo&) const = default;
};

// One lens profile: maker, model and crop factor. Crop factors compare as
// floats (1.60 and 1.6 are one key; 0 and −0 hash alike).
struct LensID {
  std::string make;
  std::string model;
  float cropFactor = 1.0f;

  PELORA_RECORD(LensID, make, model, cropFactor)
  std::size_t hashValue() const {
    Hasher hasher;
    hasher.combine(make);
    hasher.combine(model);
    hasher.combine(cropFactor);
    return hasher.finalize();
  }
};

struct LensIDHash {
  std::size_t operator()(const LensID& id) const { return id.hashValue(); }
};

struct LensfunLensInfo {
  std::string maker;
  std::string model;
  std::vector<std::string> modelVariants;  // every model text, the first equal to `model`
  std::vector<std::string> mounts;         // one empty name when the lens gives none
  std::vector<LensfunCalibration> calibrations;
  float centerX = 0, centerY = 0;
  float aspectRatio = 1.5f;
  float cropFactor = 1.0f;

  LensID id() const { return {maker, model, cropFactor}; }
  bool operator==(const LensfunLensInfo&) const = default;
};

// A lens as handed to clients: its calibrations grouped by their crop
// factor, the sets ascending by crop factor; no model variants.
struct Lens {
  std::string maker;
  std::string model;
  std::vector<std::string> mounts;
  std::vector<LensfunCalibrationSet> calibrationSets;
  float centerX = 0, centerY = 0;
  float aspectRatio = 1.5f;
  float cropFactor = 1.0f;

  explicit Lens(const LensfunLensInfo& info);
  Lens() = default;

  LensID id() const { return {maker, model, cropFactor}; }
  bool operator==(const Lens&) const = default;
};

}  // namespace pelora

template <>
struct std::hash<pelora::LensID> {
  std::size_t operator()(const pelora::LensID& id) const noexcept { return id.hashValue(); }
};
