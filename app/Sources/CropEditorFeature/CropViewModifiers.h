// The turns and placement the crop canvas gives its layers, as transforms of
// a layer's own coordinates, and the crop tools' colour.
#pragma once

#include <optional>

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTransform>

#include "CropModel/CropSettings.h"

class QWidget;

namespace pelora {

// Black in the light appearance, white otherwise.
QColor cropToolColor(const QWidget* widget);
QColor cropToolHaloColor(const QWidget* widget);  // the opposite shade, at half opacity

// Turns content of `size` about its centre by the orientation's angle (up 0,
// right π/2, down π, left 3π/2), y downward (a positive angle is clockwise).
QTransform orientationTransform(CropOrientation orientation, QSizeF size);
// Turns content by `radians` about `anchor` (its own coordinates), or about
// its top-left corner without one.
QTransform rotationTransform(double radians, std::optional<QPointF> anchor);
// The frame of content given the size of `rect` and centred on its middle.
QRectF positionRect(const QRectF& rect);

}  // namespace pelora
