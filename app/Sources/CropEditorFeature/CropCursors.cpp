/*
 * Decides from the pointer position and the drag state which cursor the crop canvas shows, then
 * makes the Qt cursor for it. cropHoverCursor() decides and returns a plain value, which
 * cropCursor() turns into a QCursor. Positions are tested in photo-frame points, before the
 * orientation turn; the orientation enters only when a resize shape or a rotation number is
 * picked. The one piece of shared state is the table of rotation cursors, built when one is first
 * asked for.
 */
#include "CropEditorFeature/CropCursors.h"

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include <QPainter>
#include <QPainterPath>

namespace pelora {

namespace {

constexpr int kRotationCursorCount = 72;
constexpr double kCursorSide = 22;

bool cursorRectContains(const Rect& r, Point p) { return p.x >= r.minX() && p.x <= r.maxX() && p.y >= r.minY() && p.y <= r.maxY(); }

double orientationDegrees(CropOrientation orientation) {
  switch (orientation) {
    case CropOrientation::up: return 0;
    case CropOrientation::right: return 90;
    case CropOrientation::down: return 180;
    case CropOrientation::left: return 270;
  }
  return 0;
}

// Takes radians, counter-clockwise on screen. The pixmap has 44 × 44 pixels, but its ratio of 2
// lets the painter work in 22 × 22 points. At angle 0 the arc fills the upper right quarter with
// its middle at 45°, which is why rotationCursorIndex() takes 45° off the pointer's angle.
QPixmap drawRotationCursor(double angle) {
  constexpr qreal ratio = 2;
  QPixmap pixmap(static_cast<int>(kCursorSide * ratio), static_cast<int>(kCursorSide * ratio));
  pixmap.setDevicePixelRatio(ratio);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  // Drawn with y up, as the symbol is specified, about the centre.
  painter.translate(0, kCursorSide);
  painter.scale(1, -1);
  painter.translate(11, 11);
  painter.rotate(angle * 180 / std::numbers::pi);
  painter.translate(-11, -11);
  // With y up, a counter-clockwise arc from 0 to π/2; QPainterPath's arcTo
  // takes degrees counter-clockwise in y-down space, so the sign flips.
  QPainterPath arc;
  const QRectF circle(11 - 6.6, 11 - 6.6, 13.2, 13.2);
  arc.arcMoveTo(circle, 0);
  arc.arcTo(circle, 0, -90);
  QPainterPath heads;
  heads.moveTo(20.6, 11);
  heads.lineTo(17.201971, 8.742667);
  heads.lineTo(14.6, 11);
  heads.closeSubpath();
  heads.moveTo(11, 20.6);
  heads.lineTo(8.742667, 17.201971);
  heads.lineTo(11, 14.6);
  heads.closeSubpath();
  // White is drawn first and 2 points wider, so 1 point of it shows on each side of the black; the
  // other order would cover the black. The arc needs the empty brush, since drawPath() would
  // otherwise fill the open path.
  for (const auto& [colour, arcWidth, headWidth] :
       {std::tuple{QColor(Qt::white), 4.0, 3.0}, std::tuple{QColor(Qt::black), 2.0, 1.0}}) {
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(colour, arcWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(arc);
    painter.setBrush(colour);
    painter.setPen(QPen(colour, headWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(heads);
  }
  return pixmap;
}

}  // namespace

CropHandle screenHandle(CropHandle handle, CropOrientation orientation) {
  using H = CropHandle;
  // Both tables are indexed by the handle's enumerator value, so their entries must stay in the
  // order CropHandle declares; reordering the enum would still compile and give wrong cursors.
  static constexpr std::array<H, 8> right{H::topRight, H::right,  H::bottomRight, H::top,
                                          H::bottom,   H::topLeft, H::left,       H::bottomLeft};
  static constexpr std::array<H, 8> left{H::bottomLeft,  H::left,  H::topLeft, H::bottom,
                                         H::top,         H::bottomRight, H::right, H::topRight};
  const auto i = static_cast<std::size_t>(handle);
  switch (orientation) {
    case CropOrientation::up: return handle;
    case CropOrientation::down: return oppositeHandle(handle);
    case CropOrientation::right: return right[i];
    case CropOrientation::left: return left[i];
  }
  return handle;
}

// Opposite handles share a shape, so up and down give the same cursor, and so do right and left.
Qt::CursorShape resizeCursorShape(CropHandle handle, CropOrientation orientation) {
  switch (screenHandle(handle, orientation)) {
    case CropHandle::topLeft:
    case CropHandle::bottomRight: return Qt::SizeFDiagCursor;
    case CropHandle::topRight:
    case CropHandle::bottomLeft: return Qt::SizeBDiagCursor;
    case CropHandle::top:
    case CropHandle::bottom: return Qt::SizeVerCursor;
    case CropHandle::left:
    case CropHandle::right: return Qt::SizeHorCursor;
  }
  return Qt::ArrowCursor;
}

// For a crop at (100, 50) of 200 × 120, top-left is (91, 41, 18, 18) and top is (109, 41, 182,
// 18), starting where the corner ends.
Rect cursorHandleRect(CropHandle handle, const Rect& r) {
  switch (handle) {
    case CropHandle::topLeft: return {r.minX() - 9, r.minY() - 9, 18, 18};
    case CropHandle::top: return {r.minX() + 9, r.minY() - 9, r.width - 18, 18};
    case CropHandle::topRight: return {r.maxX() - 9, r.minY() - 9, 18, 18};
    case CropHandle::left: return {r.minX() - 9, r.minY() + 9, 18, r.height - 18};
    case CropHandle::right: return {r.maxX() - 9, r.minY() + 9, 18, r.height - 18};
    case CropHandle::bottomLeft: return {r.minX() - 9, r.maxY() - 9, 18, 18};
    case CropHandle::bottom: return {r.minX() + 9, r.maxY() - 9, r.width - 18, 18};
    case CropHandle::bottomRight: return {r.maxX() - 9, r.maxY() - 9, 18, 18};
  }
  return {};
}

int rotationCursorIndex(Point p, const Rect& r, double degrees) {
  const double theta = std::atan2(-(p.y - r.midY()), p.x - r.midX());
  // The point is still in the unturned frame, so taking the orientation off gives the direction
  // seen on screen. Right of the centre under up, θ = 0 gives −45°, raised below to 315°, which is
  // cursor 63.
  double a = std::fmod(theta - degrees * std::numbers::pi / 180 + std::numbers::pi - 5 * std::numbers::pi / 4,
                       2 * std::numbers::pi);
  if (a < 0) a += 2 * std::numbers::pi;
  // Angles from 357.5° up round to 72, which the remainder brings back to cursor 0.
  const long i = std::lround(a / (2 * std::numbers::pi / kRotationCursorCount));
  return static_cast<int>(i % kRotationCursorCount);
}

std::optional<CropCursorChoice> cropHoverCursor(const CropHoverInput& in) {
  const Point p{in.location.x - (in.container.width - in.size.width) / 2,
                in.location.y - (in.container.height - in.size.height) / 2};
  const auto rotation = [&] {
    return CropCursorChoice{CropCursorChoice::Kind::rotation, Qt::ArrowCursor,
                            rotationCursorIndex(p, in.crop, orientationDegrees(in.orientation))};
  };
  // The order of the tests matters. A running rotation wins even over a handle, and handles come
  // before the interior because their bands reach 9 points into the crop. Where two bands touch,
  // the first in in.handles wins.
  if (in.isRotating) return rotation();
  if (in.isMovingOrResizing) return std::nullopt;
  for (CropHandle handle : in.handles)
    if (cursorRectContains(cursorHandleRect(handle, in.crop), p))
      return CropCursorChoice{CropCursorChoice::Kind::resize, resizeCursorShape(handle, in.orientation), 0};
  if (cursorRectContains(in.crop, p))
    return CropCursorChoice{in.canMove ? CropCursorChoice::Kind::openHand : CropCursorChoice::Kind::arrow};
  return rotation();
}

QPixmap rotationCursorPixmap(int index) {
  return drawRotationCursor((index % kRotationCursorCount) * 2 * std::numbers::pi / kRotationCursorCount);
}

const QCursor& rotationCursor(int index) {
  // The first call must come after the QGuiApplication is made, since QPixmap needs it.
  static const std::vector<QCursor> cursors = [] {
    std::vector<QCursor> all;
    for (int i = 0; i < kRotationCursorCount; ++i) all.emplace_back(rotationCursorPixmap(i), 11, 11);
    return all;
  }();
  // A C++ remainder keeps the sign, so 72 is added before the second one: −1 becomes 71.
  return cursors[static_cast<std::size_t>(((index % kRotationCursorCount) + kRotationCursorCount) % kRotationCursorCount)];
}

QCursor cropCursor(const CropCursorChoice& choice) {
  switch (choice.kind) {
    case CropCursorChoice::Kind::resize: return QCursor(choice.resizeShape);
    case CropCursorChoice::Kind::openHand: return QCursor(Qt::OpenHandCursor);
    case CropCursorChoice::Kind::arrow: return QCursor(Qt::ArrowCursor);
    case CropCursorChoice::Kind::rotation: return rotationCursor(choice.rotationIndex);
  }
  return QCursor(Qt::ArrowCursor);
}

}  // namespace pelora
