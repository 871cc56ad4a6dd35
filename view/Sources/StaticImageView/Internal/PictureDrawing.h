// Drawing a rendered picture into a view's rectangle, shared by the static
// image views. Qt only in the source.
#pragma once

#include "ImageEngine/Bitmap.h"

class QPainter;
class QRectF;
class QSizeF;

namespace pelora {

enum class ImageContentMode { fit, fill };

// Where a picture of `pictureSize` lands in `bounds`: scaled to the largest
// size inside (fit) or the smallest covering (fill), keeping its aspect
// ratio, centred. A picture without area gives an empty rectangle.
QRectF contentRect(const QSizeF& pictureSize, const QRectF& bounds, ImageContentMode mode);

// Draws an RGBA8 premultiplied sRGB picture (read in place, not copied) into
// `bounds` by `mode`, enlarged by `enlargement` about the drawn rectangle's
// top-left corner, and clipped to `bounds`; in bands (paintInBands), so that
// the paint never waits for another thread.
void drawPicture(QPainter& painter, const Bitmap& picture, const QRectF& bounds, ImageContentMode mode,
                 double enlargement = 1);

}  // namespace pelora
