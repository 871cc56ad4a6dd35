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

// The toolkit's raster engine splits a fill of more than about a hundred
// spans (rows, or runs of a clip's rows) into parts run on the threads of
// its global pool, and the painting thread waits for all of them: on a busy
// machine, behind whatever holds the cores. A picture is drawn in bands of
// at most this many device rows, each small enough to be drawn on the
// painting thread alone, also through a clip of two runs a row.
inline constexpr int pictureBandRows = 32;

// Draws an RGBA8 premultiplied sRGB picture (read in place, not copied) into
// `bounds` by `mode`, enlarged by `enlargement` about the drawn rectangle's
// top-left corner, and clipped to `bounds`; in bands (see pictureBandRows),
// so that the paint never waits for another thread.
void drawPicture(QPainter& painter, const Bitmap& picture, const QRectF& bounds, ImageContentMode mode,
                 double enlargement = 1);

}  // namespace pelora
