/*
 * Works out the crop that remains inside a perspective-warped photo, and the output size that
 * follows. autoFittedSettings lowers the stored scale to what the warped outline allows, and
 * calculation turns the result into pixels. The output size comes from that calculation, with its
 * sides swapped last for quarter turns.
 */
#include "CropModel/GeometryTransform.h"

#include <algorithm>

#include "CropModel/PlaneMath.h"


namespace pelora {

const EffectiveCrop& EffectiveCrop::defaultValue() {
  static const EffectiveCrop value{CropSettings::defaultValue(), PerspectiveWarpSettings::identity(), true};
  return value;
}

ConvexPolygon EffectiveCrop::warpedOutline(Size imageSize) const {
  const auto corners = PerspectiveWarp::outline(perspective, imageSize);
  return ConvexPolygon{{corners.begin(), corners.end()}};
}

CropSettings EffectiveCrop::autoFittedSettings(Size imageSize) const {
  const double W = imageSize.width, H = imageSize.height;
  if (!isAutoCrop || perspective.isIdentity() || !(W > 0) || !(H > 0)) return crop;
  const ConvexPolygon outline = warpedOutline(imageSize);

  CropSettings full = crop;
  // At scale 1 the rectangle is the largest of its ratio, so the factor from maxScale compares
  // directly with scaleAfterFit: a factor of 0.8 lowers a stored 0.9 but leaves 0.6.
  full.scaleAfterFit = 1;
  const CropCalculation calc(imageSize, full);
  double k = outline.maxScale(Point{W * crop.center.x, H * crop.center.y},
                              Size{calc.cropRect.width / 2, calc.cropRect.height / 2}, -calc.rotationRadians);
  k = std::clamp(k, 0.05, 1.0);
  const double s = crop.scaleAfterFit > 1 ? 1 : crop.scaleAfterFit;

  CropSettings fitted = crop;
  fitted.scaleAfterFit = std::min(k, s);
  return fitted;
}

CropCalculation EffectiveCrop::calculation(Size imageSize) const {
  return CropCalculation(imageSize, autoFittedSettings(imageSize));
}

CropCalculation EffectiveCrop::calculation(Size imageSize, double m) const {
  CropCalculation c = calculation(imageSize);
  Rect r = plane::standardized(c.cropRect);
  // Stopping at 0 can shift the centre: with m = 10, a width of 4 centred at 3 becomes 0 to 10.
  if (r.width < m) r = Rect{std::max(0.0, r.midX() - m / 2), r.y, m, r.height};
  if (r.height < m) r = Rect{r.x, std::max(0.0, r.midY() - m / 2), r.width, m};
  c.cropRect = r;
  return c;
}

void EffectiveCrop::setCalculation(const CropCalculation& calculation, Size imageSize) {
  crop.update(calculation, imageSize);
}

Size EffectiveCrop::outputSize(Size imageSize) const { return calculation(imageSize).scaledSize(); }

const GeometryTransform& GeometryTransform::defaultValue() {
  static const GeometryTransform value{EffectiveCrop::defaultValue(), CropOrientation::up};
  return value;
}

Size GeometryTransform::outputSize(Size photoSize) const {
  return orientation.orientedSize(crop.outputSize(photoSize));
}

}  // namespace pelora
