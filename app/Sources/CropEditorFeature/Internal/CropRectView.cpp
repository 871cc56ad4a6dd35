/*
 * Draws the crop frame with its handles and turns pointer input into edits of a crop calculation
 * that the view reads and writes through two callbacks and never caches. A drag runs press, move,
 * release: press picks the handle under the pointer, each move hands the start and current points
 * to the handle drag or to the move and rotate drag, and release clears both. The interaction
 * tracker is told of a drag from its first move until its release or the view's destruction.
 * Pointer locations are in the area, while the calculation lives in a frame of the configured size
 * centred in that area.
 */
#include "CropEditorFeature/Internal/CropRectView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <numbers>

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "CropEditorFeature/CropOverlays.h"
#include "CropModel/ConvexPolygon.h"
#include "InteractionTracking/InteractionTracker.h"

namespace pelora {

namespace {

constexpr double kHandleSize = 12;

// Begin and end must name the same interaction, so move, release and the destructor all take the
// id from here.
const InteractionID& cropRectGesture() {
  static const InteractionID id{InteractionID::Kind::gesture, "crop"};
  return id;
}

// All four edges count as inside, so a point on an edge shared by two hit frames matches both and
// the search order in handleAt decides.
bool hitFrameContains(const Rect& r, Point p) { return p.x >= r.minX() && p.x <= r.maxX() && p.y >= r.minY() && p.y <= r.maxY(); }

QRectF qtRect(const Rect& r) { return {r.x, r.y, r.width, r.height}; }

// A format with a single conversion ignores b, which is why b has a default. Text past 63
// characters is cut off by snprintf, not written beyond the buffer.
std::string formattedReadout(const char* format, double a, double b = 0) {
  char text[64];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

// `offset` turned by `radians` (y down, positive clockwise).
QPointF turnedOffset(QPointF offset, double radians) {
  const double c = std::cos(radians), s = std::sin(radians);
  return {c * offset.x() - s * offset.y(), s * offset.x() + c * offset.y()};
}

}  // namespace

CropRectView::CropRectView(QWidget* owner, std::function<CropCalculation()> read,
                           std::function<void(const CropCalculation&)> write)
    : read_(std::move(read)), write_(std::move(write)) {
  // One spring per handle, indexed by the handle's enum value; handleDiameter and hover rely on
  // that order.
  for (auto& spring : springs_) spring = std::make_unique<HoverSpring>(owner);
}

// A view destroyed in mid-drag gets no release, so the interaction begun in move is ended here. A
// press without a move began nothing and has nothing to end.
CropRectView::~CropRectView() {
  if (drag_ && drag_->began) endInteraction(interactionTracker(), cropRectGesture());
}

void CropRectView::setConfiguration(Configuration configuration) { configuration_ = std::move(configuration); }

// Built afresh for each use, so a configuration set during a drag applies from the next move. What
// must last through the drag is kept in handle_ and moveRotate_ instead.
CropRectGeometry CropRectView::geometry() const {
  CropRectGeometry g;
  g.readCalculation = read_;
  g.writeCalculation = write_;
  g.perspectiveCorners = configuration_.perspectiveCorners;
  g.minCropSize = configuration_.minCropSize;
  return g;
}

// Adding this to a view-frame point gives its place in the area. It is negative on an axis where
// the frame is larger than the area: an area 300 wide and a frame 400 wide give -50.
Point CropRectView::frameOffset() const {
  return {(area_.width - configuration_.size.width) / 2, (area_.height - configuration_.size.height) / 2};
}

// Only the size of the scaled crop is used, since the crop stays centred wherever it lies in the
// photo. A 200×100 crop in a 400×300 frame is shown at (100, 100).
Rect CropRectView::displayedCropRect() const {
  const Size s = configuration_.size;
  const Rect scaled = read_().scaledCropRect();
  return {(s.width - scaled.width) / 2, (s.height - scaled.height) / 2, scaled.width, scaled.height};
}

Rect CropRectView::displayedCropRectInArea() const {
  const Point o = frameOffset();
  return displayedCropRect().offsetBy(o.x, o.y);
}

// Corners get a 24-point square; a side gets a strip 24 points thick that fills the gap between
// its two corner squares. For a crop 100 wide starting at x = 0, the top strip runs from 12 to 88,
// and the corner squares reach from -12 to 12 and from 88 to 112. The frames follow the crop but
// not the hover growth of the dots.
Rect CropRectView::handleHitFrame(CropHandle handle) const {
  const Rect r = displayedCropRectInArea();
  const Point p = handlePoint(handle, r);
  const double h = kHandleSize;
  Size frame{2 * h, 2 * h};
  if (handle == CropHandle::left || handle == CropHandle::right) frame = {2 * h, r.height - 2 * h};
  if (handle == CropHandle::top || handle == CropHandle::bottom) frame = {r.width - 2 * h, 2 * h};
  return {p.x - frame.width / 2, p.y - frame.height / 2, frame.width, frame.height};
}

// Where corner squares overlap on a small crop, the bottom right one wins, as the search runs
// backwards. An empty result means the press starts a move or rotate drag.
std::optional<CropHandle> CropRectView::handleAt(Point location) const {
  // Later handles lie above earlier ones.
  for (auto it = kCropHandles.rbegin(); it != kCropHandles.rend(); ++it)
    if (hitFrameContains(handleHitFrame(*it), location)) return *it;
  return std::nullopt;
}

double CropRectView::handleDiameter(CropHandle handle) const {
  return springs_[static_cast<std::size_t>(handle)]->interpolate(12, 14);
}

// The handle is chosen once here and kept for the whole drag, even when the pointer leaves its hit
// frame. State left from an earlier drag is dropped first, so the new one sets up from the current
// crop.
void CropRectView::press(Point location) {
  moveRotate_.ended();
  handle_.ended();
  drag_ = Drag{handleAt(location), location, false};
}

void CropRectView::move(Point location) {
  if (!drag_) return;
  // The interaction begins with the first move, before any edit is written, so a plain click
  // neither reports one nor changes the crop.
  if (!drag_->began) {
    drag_->began = true;
    beginInteraction(interactionTracker(), cropRectGesture());
  }
  const CropRectGeometry g = geometry();
  if (drag_->handle)
    handle_.changed(g, *drag_->handle, configuration_.isRatioConstrained, isOptionDown_, drag_->start, location, area_);
  else
    moveRotate_.changed(g, area_, drag_->start, location);
}

void CropRectView::release() {
  if (!drag_) return;
  // Copied out because the reset on the next line destroys the drag. The drag state is already
  // clear when the tracker hears of the end.
  const bool began = drag_->began;
  drag_.reset();
  moveRotate_.ended();
  handle_.ended();
  if (began) endInteraction(interactionTracker(), cropRectGesture());
}

std::optional<CropCursorChoice> CropRectView::hover(Point location) {
  // During a drag the highlighted handle is frozen, so passing over other handles doesn't light
  // them up.
  const std::optional<CropHandle> over = drag_ ? hoverHandle_ : handleAt(location);
  if (over != hoverHandle_) {
    hoverHandle_ = over;
    for (std::size_t i = 0; i < springs_.size(); ++i) springs_[i]->setHovered(hoverHandle_ && i == static_cast<std::size_t>(*hoverHandle_));
  }
  CropHoverInput input;
  input.location = location;
  input.container = area_;
  input.size = configuration_.size;
  // The crop is given in the view frame but the location in the area; container and size are
  // passed along so that the two can be related.
  input.crop = displayedCropRect();
  input.orientation = configuration_.orientation;
  input.isRotating = isRotating();
  // The mode stays empty until the handle drag's first change, so a mere press on a handle doesn't
  // count as resizing.
  input.isMovingOrResizing = isMoving() || handle_.mode.has_value();
  input.canMove = geometry().canMove();
  return cropHoverCursor(input);
}

void CropRectView::leave() {
  hoverHandle_.reset();
  for (auto& spring : springs_) spring->setHovered(false);
}

void CropRectView::paint(QPainter& painter, const QColor& tool, const QColor& halo) const {
  const Rect crop = displayedCropRectInArea();
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setOpacity(0.3);
  paintCropOverlay(painter, configuration_.overlayType, qtRect(crop), tool);
  painter.setOpacity(1);
  // The halo first (a wider stroke and larger dots of the opposite shade),
  // then the frame and the handles.
  for (const auto& [colour, grow] : {std::pair{halo, 1.0}, std::pair{tool, 0.0}}) {
    // The halo pass strokes 4 wide and the tool pass 2 on the same path, which leaves 1 point of
    // halo on each side. The dots likewise get a radius 1 larger in the halo pass.
    QPen pen(colour, 2 + 2 * grow, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(qtRect(crop));
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    for (CropHandle handle : kCropHandles) {
      const Point p = handlePoint(handle, crop);
      const double radius = handleDiameter(handle) / 2 + grow;
      painter.drawEllipse(QPointF(p.x, p.y), radius, radius);
    }
  }
  if (configuration_.showDebugOverlays) paintDebugOverlays(painter);
  painter.restore();
}

std::vector<std::string> CropRectView::debugLegendLines() const {
  const CropCalculation k = read_();
  const Rect scaled = k.scaledCropRect();
  std::string polygonScale = "n/a";
  const auto& corners = configuration_.perspectiveCorners;
  if (corners && corners->size() >= 3) {
    const ConvexPolygon polygon{*corners};
    // Half the crop's width and height are its corner offset in the crop frame, and the negated
    // rotation takes that offset into the photo frame, where the outline lies.
    polygonScale = formattedReadout("%.3f", polygon.maxScale({k.cropRect.midX(), k.cropRect.midY()},
                                                      {k.cropRect.width / 2, k.cropRect.height / 2},
                                                      -k.rotationRadians));
  }
  // The order matters: paintDebugOverlays colours each line by its index and draws an empty string
  // as a separator rule. Adding or moving a line means changing its colour table too.
  return {"Crop Settings",
          "",
          "White: scaledCropRect (unrotated)",
          "Orange: cropRect (unscaled)",
          "Purple: rotated+scaled (visual)",
          "Cyan: perspective polygon boundary",
          "Yellow: unscaled cropRect rotated",
          "",
          "CropRect: " + formattedReadout("%.0f, %.0f", k.cropRect.x, k.cropRect.y) + " | " +
              formattedReadout("%.0f×%.0f", k.cropRect.width, k.cropRect.height),
          "ScaledRect: " + formattedReadout("%.0f, %.0f", scaled.x, scaled.y) + " | " +
              formattedReadout("%.0f×%.0f", scaled.width, scaled.height),
          "Rotation: " + formattedReadout("%.3f", k.rotationRadians) + " rad",
          "Scale: " + formattedReadout("%.3f", k.rotationScale),
          "PolygonScale: " + polygonScale};
}

void CropRectView::paintDebugOverlays(QPainter& painter) const {
  const CropCalculation k = read_();
  const Size s = configuration_.size;
  const Point o = frameOffset();
  painter.save();
  // From here on everything, the legend included, is drawn in view-frame coordinates.
  painter.translate(o.x, o.y);
  painter.setBrush(Qt::NoBrush);
  const auto dashed = [](QColor colour, double opacity, double width, QList<qreal> dashes) {
    colour.setAlphaF(static_cast<float>(opacity));
    QPen pen(colour, width);
    if (!dashes.isEmpty()) pen.setDashPattern(dashes);
    return pen;
  };
  // The two spaces, centred on each other.
  const QPointF centre(s.width / 2, s.height / 2);
  // Centred on the frame, this rectangle coincides with the area's bounds: an area 500 wide around
  // a frame 400 wide spans -50 to 450.
  QRectF viewer(0, 0, area_.width, area_.height), image(0, 0, s.width, s.height);
  viewer.moveCenter(centre);
  image.moveCenter(centre);
  painter.setPen(dashed(Qt::blue, 0.4, 1, {4, 4}));
  painter.drawRect(viewer);
  painter.setPen(dashed(Qt::green, 0.4, 1, {4, 4}));
  painter.drawRect(image);
  // The unscaled crop, and the scaled one turned back by the rotation.
  painter.setPen(dashed(QColor(255, 165, 0), 0.5, 1, {2, 2}));
  painter.drawRect(qtRect(k.cropRect));
  const Rect scaled = k.scaledCropRect();
  // Qt rotates about the origin, so the origin is first moved to the crop's centre. The inner save
  // and restore keep that turn off the outline drawn afterwards.
  painter.save();
  painter.translate(scaled.midX(), scaled.midY());
  painter.rotate(-k.rotationRadians * 180 / std::numbers::pi);
  painter.setPen(dashed(QColor(128, 0, 128), 0.5, 1, {2, 2}));
  painter.drawRect(QRectF(-scaled.width / 2, -scaled.height / 2, scaled.width, scaled.height));
  painter.restore();
  const auto& corners = configuration_.perspectiveCorners;
  if (corners && corners->size() > 2) {
    QPolygonF outline;
    for (const Point& p : *corners) outline << QPointF(p.x, p.y);
    painter.setPen(QPen(Qt::cyan, 1.5));
    painter.drawPolygon(outline);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::cyan);
    for (const QPointF& p : outline) painter.drawEllipse(p, 3.5, 3.5);
    painter.setBrush(Qt::NoBrush);
    const QPointF c(k.cropRect.midX(), k.cropRect.midY());
    QPolygonF crop;
    // The corners are listed in order around the rectangle, so the closed polygon doesn't cross
    // itself.
    for (const QPointF& corner : {QPointF(-1, -1), QPointF(1, -1), QPointF(1, 1), QPointF(-1, 1)})
      crop << c + turnedOffset(QPointF(corner.x() * k.cropRect.width / 2, corner.y() * k.cropRect.height / 2),
                         -k.rotationRadians);
    painter.setPen(dashed(Qt::yellow, 0.8, 1, {5, 3}));
    painter.drawPolygon(crop);
  }
  // The legend at the frame's top-leading corner.
  const std::vector<std::string> lines = debugLegendLines();
  QFont font = painter.font();
  font.setPixelSize(10);
  painter.setFont(font);
  const QFontMetricsF metrics(font);
  double width = 0;
  for (const std::string& line : lines) width = std::max(width, metrics.horizontalAdvance(QString::fromStdString(line)));
  const double lineHeight = metrics.height() + 4;
  // The text is inset by 8 at the left and right and by 6 at the top and bottom, hence the 16 and
  // 12 added.
  const QRectF box(8, 8, width + 16, lines.size() * lineHeight + 12);
  QPainterPath rounded;
  rounded.addRoundedRect(box, 4, 4);
  painter.fillPath(rounded, QColor(0, 0, 0, 178));
  const QColor colours[] = {Qt::white, Qt::white, Qt::white, QColor(255, 165, 0), QColor(190, 90, 255), Qt::cyan,
                            Qt::yellow, Qt::white, Qt::white, Qt::white, Qt::white, Qt::white, Qt::cyan};
  double y = box.top() + 6;
  // The step of y sits in the loop header so that a separator, which leaves the body early, still
  // takes up a full line height.
  for (std::size_t i = 0; i < lines.size(); ++i, y += lineHeight) {
    if (lines[i].empty()) {
      painter.fillRect(QRectF(box.left() + 8, y + lineHeight / 2, width, 1), QColor(255, 255, 255, 90));
      continue;
    }
    // The minimum keeps the index inside the table; lines beyond its end would share the last
    // colour.
    painter.setPen(colours[std::min<std::size_t>(i, std::size(colours) - 1)]);
    painter.drawText(QRectF(box.left() + 8, y, width, lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     QString::fromStdString(lines[i]));
  }
  painter.restore();
}

}  // namespace pelora
