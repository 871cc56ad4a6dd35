#include "ImageEngine/Orientation.h"

namespace pelora {

ImagePtr orientedImage(const ImagePtr& image, int exifOrientation) {
  if (!image || exifOrientation <= 1 || exifOrientation > 8) return image;
  // The linear part in y-up coordinates: the upright picture of the stored
  // pixels (top-left coordinates: 2 mirrors x, 4 mirrors y, 5 transposes,
  // 6 turns clockwise, 7 transverses, 8 turns counter-clockwise).
  AffineTransform m;
  switch (exifOrientation) {
    case 2: m = {-1, 0, 0, 1, 0, 0}; break;
    case 3: m = {-1, 0, 0, -1, 0, 0}; break;
    case 4: m = {1, 0, 0, -1, 0, 0}; break;
    case 5: m = {0, -1, -1, 0, 0, 0}; break;
    case 6: m = {0, -1, 1, 0, 0, 0}; break;
    case 7: m = {0, 1, 1, 0, 0, 0}; break;
    case 8: m = {0, 1, -1, 0, 0, 0}; break;
    default: return image;
  }
  const Rect e = image->extent();
  const Rect turned = transformedRect(e, m);
  const AffineTransform t = m.concatenating(AffineTransform::translation(e.x - turned.x, e.y - turned.y));
  return image->transformed(t);
}

}  // namespace pelora
