/*
 * Builds the shared geometry defaults and turns a geometry container into a GeometryTransform. The
 * member geometryTransform passes on the stored values, while the free function first puts a
 * default in place of whatever is out of effect. Both end in the same constructor, with crop,
 * perspective, auto-crop and orientation in that order.
 */
#include "EditsModel/EditGeometry.h"

namespace pelora {

const CropSettings& Crop::defaultSettings() {
  static const CropSettings value = CropSettings::defaultValue();
  return value;
}

const Crop& Crop::defaultValue() {
  static const Crop value{Control<CropSettings>{defaultSettings(), true}};
  return value;
}

const Orientation& Orientation::defaultValue() {
  static const Orientation value{Control<CropOrientation>{CropOrientation::up, true}};
  return value;
}

const PerspectiveWarpSettings& Perspective::defaultSettings() {
  static const PerspectiveWarpSettings value = PerspectiveWarpSettings::identity();
  return value;
}

const Perspective& Perspective::defaultValue() {
  static const Perspective value{Control<PerspectiveWarpSettings>{defaultSettings(), true}};
  return value;
}

const EditGeometry& EditGeometry::defaultValue() {
  // The empty braces run the header's member initialisers, which reach Crop, Orientation and
  // Perspective defaults through their controls, so those are built first.
  static const EditGeometry value{};
  return value;
}

GeometryTransform EditGeometry::geometryTransform() const {
  return GeometryTransform(crop.value.settings.value, perspective.value.settings.value, isAutoCrop,
                           orientation.value.settings.value);
}

GeometryTransform geometryTransform(const EffectiveValue<EditGeometry>& geometry) {
  const EditGeometry& g = geometry.base;
  const bool inEffect = geometry.isEnabled();
  const CropSettings& crop = inEffect && g.crop.isEnabled ? g.crop.value.settings.value : Crop::defaultSettings();
  const CropOrientation orientation =
      inEffect && g.orientation.isEnabled ? g.orientation.value.settings.value : CropOrientation(CropOrientation::up);
  const PerspectiveWarpSettings& perspective =
      inEffect && g.perspective.isEnabled ? g.perspective.value.settings.value : Perspective::defaultSettings();
  // Auto-crop has no control around it, so only the container's state decides: with a parent
  // switched off, a stored false becomes the default true.
  const bool isAutoCrop = inEffect ? g.isAutoCrop : EditGeometry::defaultValue().isAutoCrop;
  return GeometryTransform(crop, perspective, isAutoCrop, orientation);
}

}  // namespace pelora
