// The pointer shapes of the crop canvas: a resize cursor over a handle (as
// the handle shows on screen under the photo's orientation), an open hand
// inside a crop that can move, the arrow inside one that cannot, and outside
// the crop a curved double arrow that turns with the pointer around the crop
// centre, telling that a drag there rotates.
//
// The canvas sets its own widget cursor from the choice on every pointer move
// and unsets it when the pointer leaves; nothing is pushed on a process-wide
// cursor stack, so the tool bar over the canvas simply keeps the arrow.
#pragma once

#include <optional>
#include <span>

#include <QCursor>
#include <QPixmap>

#include "CropEditorFeature/Internal/CropRectGeometry.h"

namespace pelora {

// The handle that `handle` shows as on screen under `orientation`: itself
// for up, the opposite for down, a quarter turn for right and left.
CropHandle screenHandle(CropHandle handle, CropOrientation orientation);
// The resize cursor of a handle as it shows on screen: the diagonal ones
// for corners (top-left and bottom-right ╲, top-right and bottom-left ╱),
// vertical for top and bottom, horizontal for left and right.
Qt::CursorShape resizeCursorShape(CropHandle handle, CropOrientation orientation);

// The band a handle owns for the cursor, 18 points across the crop's edges:
// corner squares of 18, edge strips between them.
Rect cursorHandleRect(CropHandle handle, const Rect& crop);

// The rotation cursor's number (0…71, five degrees each) for the pointer `p`
// around the crop `crop` under an orientation of `degrees` (0, 90, 180,
// 270): a = θ − degrees − 45°, θ the pointer's angle around the crop centre
// counter-clockwise with y up, reduced into [0°, 360°), rounded to 5°.
int rotationCursorIndex(Point p, const Rect& crop, double degrees);

// What the canvas shows at one pointer position.
struct CropCursorChoice {
  enum class Kind { resize, openHand, arrow, rotation };
  Kind kind = Kind::arrow;
  Qt::CursorShape resizeShape = Qt::ArrowCursor;  // for `resize`
  int rotationIndex = 0;                          // for `rotation`
  bool operator==(const CropCursorChoice&) const = default;
};

struct CropHoverInput {
  Point location;   // in the crop view's area
  Size container;   // that area
  Size size;        // the photo frame, centred in it
  Rect crop;        // the crop as shown, in photo-frame points
  CropOrientation orientation = CropOrientation::up;
  bool isRotating = false;
  bool isMovingOrResizing = false;
  std::span<const CropHandle> handles = kCropHandles;
  bool canMove = true;
};
// The cursor at a position; none leaves the cursor as it is (during a move
// or a resize).
std::optional<CropCursorChoice> cropHoverCursor(const CropHoverInput& input);

// The rotation cursors: 22 × 22 points at device pixel ratio 2, hot spot
// (11, 11), cursor i the symbol turned by i × 5°; drawn once per process.
const QCursor& rotationCursor(int index);
QPixmap rotationCursorPixmap(int index);
QCursor cropCursor(const CropCursorChoice& choice);

}  // namespace pelora
