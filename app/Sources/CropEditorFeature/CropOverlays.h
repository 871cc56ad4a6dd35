// The composition grids drawn inside the crop rectangle: the rule of thirds,
// quarters, or a fine grid of squares 5 % of the crop's width centred on it.
// Each is a set of lines over its own frame (origin top-left, y down),
// stroked once 1 point wide in the tool colour.
#pragma once

#include <vector>

#include <QColor>
#include <QLineF>
#include <QRectF>

#include "CropEditorFeature/Modes/CropModeFeature.h"

class QPainter;

namespace pelora {

std::vector<QLineF> thirdsOverlayLines(double width, double height);
// n − 1 lines each way at the n-ths; none for n = 1 (or less).
std::vector<QLineF> gridOverlayLines(int divisions, double width, double height);
// Lines through the centre and at whole steps of `fraction` × width from it
// (the vertical step equal to the horizontal one with `makeSquares`), none
// on or past the frame's edges. A frame without width draws nothing.
std::vector<QLineF> percentageGridOverlayLines(double fraction, bool makeSquares, double width, double height);
// The overlay of a type over a frame of `width` × `height`.
std::vector<QLineF> cropOverlayLines(CropOverlayType type, double width, double height);

// Strokes the overlay of `type` over `frame` in `colour`.
void paintCropOverlay(QPainter& painter, CropOverlayType type, const QRectF& frame, const QColor& colour);

}  // namespace pelora
