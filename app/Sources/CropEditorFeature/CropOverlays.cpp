/*
 * Computes the composition grids as plain line lists and strokes them. cropOverlayLines() picks
 * the builder for a type, and paintCropOverlay() moves the result from its own origin to the
 * crop's frame. The builders keep no state and touch no painter.
 */
#include "CropEditorFeature/CropOverlays.h"

#include <cmath>

#include <QPainter>

namespace pelora {

std::vector<QLineF> thirdsOverlayLines(double w, double h) {
  return {QLineF(0, h / 3, w, h / 3), QLineF(0, 2 * h / 3, w, 2 * h / 3), QLineF(w / 3, 0, w / 3, h),
          QLineF(2 * w / 3, 0, 2 * w / 3, h)};
}

std::vector<QLineF> gridOverlayLines(int n, double w, double h) {
  std::vector<QLineF> lines;
  // The product is taken in floating point before the division: n = 4 and w = 200 give 50, 100 and
  // 150.
  for (int i = 1; i < n; ++i) lines.emplace_back(i * w / n, 0, i * w / n, h);
  for (int j = 1; j < n; ++j) lines.emplace_back(0, j * h / n, w, j * h / n);
  return lines;
}

std::vector<QLineF> percentageGridOverlayLines(double fraction, bool makeSquares, double w, double h) {
  // With makeSquares the vertical step comes from the width, so the check below tests the height
  // separately. Written as !(x > 0), it turns away NaN too.
  const double sx = w * fraction, sy = makeSquares ? sx : h * fraction;
  // No step, no grid: a frame without width (or height) draws nothing.
  if (!(sx > 0) || !(sy > 0) || !(h > 0)) return {};
  const double cx = w / 2, cy = h / 2;
  std::vector<QLineF> lines{QLineF(cx, 0, cx, h)};
  // With w = 200 and a fraction of 0.05 the step is 10 and nx is 10; the tenth pair falls on the
  // edges and is dropped, leaving 19 vertical lines. A step beyond half the width still gets one
  // try, which the same tests reject.
  const int nx = std::max(1, static_cast<int>(cx / sx));
  for (int k = 1; k <= nx; ++k) {
    if (cx + k * sx < w) lines.emplace_back(cx + k * sx, 0, cx + k * sx, h);
    if (cx - k * sx > 0) lines.emplace_back(cx - k * sx, 0, cx - k * sx, h);
  }
  lines.emplace_back(0, cy, w, cy);
  const int ny = std::max(1, static_cast<int>(cy / sy));
  for (int k = 1; k <= ny; ++k) {
    if (cy + k * sy < h) lines.emplace_back(0, cy + k * sy, w, cy + k * sy);
    if (cy - k * sy > 0) lines.emplace_back(0, cy - k * sy, w, cy - k * sy);
  }
  return lines;
}

std::vector<QLineF> cropOverlayLines(CropOverlayType type, double w, double h) {
  switch (type) {
    case CropOverlayType::none: return {};
    case CropOverlayType::thirds: return thirdsOverlayLines(w, h);
    case CropOverlayType::quartered: return gridOverlayLines(4, w, h);
    case CropOverlayType::fine: return percentageGridOverlayLines(0.05, true, w, h);
  }
  return {};
}

void paintCropOverlay(QPainter& painter, CropOverlayType type, const QRectF& frame, const QColor& colour) {
  const std::vector<QLineF> lines = cropOverlayLines(type, frame.width(), frame.height());
  if (lines.empty()) return;
  // Saved and restored so that the shift and the pen do not leak into the caller's later drawing.
  painter.save();
  painter.translate(frame.topLeft());
  painter.setPen(QPen(colour, 1));
  painter.drawLines(lines.data(), static_cast<int>(lines.size()));
  painter.restore();
}

}  // namespace pelora
