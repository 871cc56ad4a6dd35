// The geometry of an edit: crop, orientation and perspective, each a setting
// whose crop-model value sits in a `settings` control of its own, held by
// the geometry container in a second control, beside the auto-crop switch.
// `geometryTransform` turns the container into what renderers apply.
#pragma once

#include "Coding/Coding.h"
#include "CropModel/GeometryTransform.h"
#include "EditsModel/CodedOnce.h"
#include "EditsModel/Control.h"
#include "EditsModel/EffectiveValue.h"

namespace pelora {

// The crop rectangle's settings.
struct Crop {
  Control<CropSettings> settings = Control<CropSettings>::defaultValue();

  static const CropSettings& defaultSettings();
  static const Crop& defaultValue();
  PELORA_RECORD(Crop, settings)
};

// The photo's orientation.
struct Orientation {
  Control<CropOrientation> settings = Control<CropOrientation>::defaultValue();

  static const Orientation& defaultValue();
  PELORA_RECORD(Orientation, settings)
};

// The perspective correction.
struct Perspective {
  Control<PerspectiveWarpSettings> settings = Control<PerspectiveWarpSettings>::defaultValue();

  static const PerspectiveWarpSettings& defaultSettings();
  static const Perspective& defaultValue();
  PELORA_RECORD(Perspective, settings)
};

struct EditGeometry {
  Control<Crop> crop = Control<Crop>::defaultValue();
  Control<Orientation> orientation = Control<Orientation>::defaultValue();
  Control<Perspective> perspective = Control<Perspective>::defaultValue();
  // Keep the crop inside the warped photo.
  bool isAutoCrop = true;
  bool isEnabled = true;

  static const EditGeometry& defaultValue();
  PELORA_RECORD(EditGeometry, crop, orientation, perspective, isAutoCrop, isEnabled)

  // The transform of the stored values alone, whatever the switches.
  GeometryTransform geometryTransform() const;
};

// The transform renderers apply for an effective geometry (the `branch` of a
// document's geometry): each of crop, orientation and perspective when the
// geometry is in effect and its outer control is on, otherwise its default;
// the stored auto-crop switch when the geometry is in effect, otherwise on.
// The inner `settings` switches play no part.
GeometryTransform geometryTransform(const EffectiveValue<EditGeometry>& geometry);

PELORA_CODED_ONCE(Crop)
PELORA_CODED_ONCE(Orientation)
PELORA_CODED_ONCE(Perspective)
PELORA_CODED_ONCE(EditGeometry)

}  // namespace pelora
