#include "CropEditorFeature/Internal/CropRectView.h"

#include <QPainter>

#include "CropEditorFeature/CropOverlays.h"
#include "InteractionTracking/InteractionTracker.h"

namespace pelora {

namespace {

constexpr double kHandleSize = 12;

const InteractionID& cropGesture() {
  static const InteractionID id{InteractionID::Kind::gesture, "crop"};
  return id;
}

bool inside(const Rect& r, Point p) { return p.x >= r.minX() && p.x <= r.maxX() && p.y >= r.minY() && p.y <= r.maxY(); }

QRectF qt(const Rect& r) { return {r.x, r.y, r.width, r.height}; }

}  // namespace

CropRectView::CropRectView(QWidget* owner, std::function<CropCalculation()> read,
                           std::function<void(const CropCalculation&)> write)
    : read_(std::move(read)), write_(std::move(write)) {
  for (auto& spring : springs_) spring = std::make_unique<HoverSpring>(owner);
}

CropRectView::~CropRectView() {
  if (drag_ && drag_->began) endInteraction(interactionTracker(), cropGesture());
}

void CropRectView::setConfiguration(Configuration configuration) { configuration_ = std::move(configuration); }

CropRectGeometry CropRectView::geometry() const {
  CropRectGeometry g;
  g.readCalculation = read_;
  g.writeCalculation = write_;
  g.perspectiveCorners = configuration_.perspectiveCorners;
  g.minCropSize = configuration_.minCropSize;
  return g;
}

Point CropRectView::frameOffset() const {
  return {(area_.width - configuration_.size.width) / 2, (area_.height - configuration_.size.height) / 2};
}

Rect CropRectView::displayedCropRect() const {
  const Size s = configuration_.size;
  const Rect scaled = read_().scaledCropRect();
  return {(s.width - scaled.width) / 2, (s.height - scaled.height) / 2, scaled.width, scaled.height};
}

Rect CropRectView::displayedCropRectInArea() const {
  const Point o = frameOffset();
  return displayedCropRect().offsetBy(o.x, o.y);
}

Rect CropRectView::handleHitFrame(CropHandle handle) const {
  const Rect r = displayedCropRectInArea();
  const Point p = handlePoint(handle, r);
  const double h = kHandleSize;
  Size frame{2 * h, 2 * h};
  if (handle == CropHandle::left || handle == CropHandle::right) frame = {2 * h, r.height - 2 * h};
  if (handle == CropHandle::top || handle == CropHandle::bottom) frame = {r.width - 2 * h, 2 * h};
  return {p.x - frame.width / 2, p.y - frame.height / 2, frame.width, frame.height};
}

std::optional<CropHandle> CropRectView::handleAt(Point location) const {
  // Later handles lie above earlier ones.
  for (auto it = kCropHandles.rbegin(); it != kCropHandles.rend(); ++it)
    if (inside(handleHitFrame(*it), location)) return *it;
  return std::nullopt;
}

double CropRectView::handleDiameter(CropHandle handle) const {
  return springs_[static_cast<std::size_t>(handle)]->interpolate(12, 14);
}

void CropRectView::press(Point location) {
  moveRotate_.ended();
  handle_.ended();
  drag_ = Drag{handleAt(location), location, false};
}

void CropRectView::move(Point location) {
  if (!drag_) return;
  if (!drag_->began) {
    drag_->began = true;
    beginInteraction(interactionTracker(), cropGesture());
  }
  const CropRectGeometry g = geometry();
  if (drag_->handle)
    handle_.changed(g, *drag_->handle, configuration_.isRatioConstrained, isOptionDown_, drag_->start, location, area_);
  else
    moveRotate_.changed(g, area_, drag_->start, location);
}

void CropRectView::release() {
  if (!drag_) return;
  const bool began = drag_->began;
  drag_.reset();
  moveRotate_.ended();
  handle_.ended();
  if (began) endInteraction(interactionTracker(), cropGesture());
}

std::optional<CropCursorChoice> CropRectView::hover(Point location) {
  const std::optional<CropHandle> over = drag_ ? hoverHandle_ : handleAt(location);
  if (over != hoverHandle_) {
    hoverHandle_ = over;
    for (std::size_t i = 0; i < springs_.size(); ++i) springs_[i]->setHovered(hoverHandle_ && i == static_cast<std::size_t>(*hoverHandle_));
  }
  CropHoverInput input;
  input.location = location;
  input.container = area_;
  input.size = configuration_.size;
  input.crop = displayedCropRect();
  input.orientation = configuration_.orientation;
  input.isRotating = isRotating();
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
  paintCropOverlay(painter, configuration_.overlayType, qt(crop), tool);
  painter.setOpacity(1);
  // The halo first (a wider stroke and larger dots of the opposite shade),
  // then the frame and the handles.
  for (const auto& [colour, grow] : {std::pair{halo, 1.0}, std::pair{tool, 0.0}}) {
    QPen pen(colour, 2 + 2 * grow, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(qt(crop));
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    for (CropHandle handle : kCropHandles) {
      const Point p = handlePoint(handle, crop);
      const double radius = handleDiameter(handle) / 2 + grow;
      painter.drawEllipse(QPointF(p.x, p.y), radius, radius);
    }
  }
  painter.restore();
}

}  // namespace pelora
