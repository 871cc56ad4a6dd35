/*
 * Draws the guides over the photo and turns mouse drags on their handles into guide positions.
 * setConfiguration supplies the guides and their placement; screenGuides maps them to the screen
 * for both painting and hit testing, so what is drawn is what can be grabbed. A press only
 * remembers a handle, a move past the threshold starts the drag and reports through
 * onDragPointChanged, and endDrag closes it. The view doesn't move a guide itself: its new
 * position shows once a new configuration arrives.
 */
#include "CropEditorFeature/PerspectiveCorrectionOverlayView.h"

#include <cmath>
#include <numbers>

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "CropEditorFeature/CropViewModifiers.h"
#include "InteractionTracking/InteractionTracker.h"

namespace pelora {

namespace {

constexpr double kDragThreshold = 10;
constexpr double kLoupeZoom = 4.5;
constexpr double kLoupeSize = 120;

QPointF qtPoint(Point p) { return {p.x, p.y}; }
Point ours(QPointF p) { return {p.x(), p.y()}; }

// Beginning and ending a drag must name the same interaction, so both take this one shared id.
const InteractionID& perspectiveGuideGesture() {
  static const InteractionID id{InteractionID::Kind::gesture, "crop"};
  return id;
}

}  // namespace

PerspectiveCorrectionOverlayView::PerspectiveCorrectionOverlayView(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);  // the handles grow under the pointer
  setAttribute(Qt::WA_TranslucentBackground);
}

// A view destroyed in mid-drag still ends its interaction, but without reporting a final position.
PerspectiveCorrectionOverlayView::~PerspectiveCorrectionOverlayView() { endDrag({}, false); }

void PerspectiveCorrectionOverlayView::setConfiguration(Configuration configuration) {
  configuration_ = std::move(configuration);
  while (springs_.size() < configuration_.activePoints.size()) springs_.push_back(std::make_unique<HoverSpring>(this));
  // The loop above has already added missing springs, so this only shrinks the list. Growing it
  // here would add null pointers, which setHoverIndex and handleRadius would dereference.
  springs_.resize(configuration_.activePoints.size());
  if (hoverIndex_ && *hoverIndex_ >= springs_.size()) hoverIndex_.reset();
  const Size A = configuration_.placement.availableSize;
  resize(static_cast<int>(std::lround(A.width)), static_cast<int>(std::lround(A.height)));
  update();
}

std::vector<Point> PerspectiveCorrectionOverlayView::screenGuides() const {
  std::vector<Point> out;
  for (const Point& p : configuration_.activePoints) out.push_back(configuration_.placement.toScreen(p));
  return out;
}

void PerspectiveCorrectionOverlayView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor tool = cropToolColor(this), halo = cropToolHaloColor(this);
  const std::vector<Point> guides = screenGuides();

  // The grid, dashed 5 on and 5 off, at 0.3 opacity.
  painter.save();
  painter.setOpacity(0.3);
  QPen dashed(tool, 1, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
  // Qt counts dash lengths in pen widths, so the pattern means 5 points only while the pen is 1
  // wide.
  dashed.setDashPattern({5, 5});
  dashed.setMiterLimit(10);
  painter.setPen(dashed);
  for (const OverlaySegment& line : overlayGridLines(configuration_.mode, guides))
    painter.drawLine(qtPoint(line.from), qtPoint(line.to));
  painter.restore();

  // The guide lines and handles over a halo of the opposite shade.
  const std::vector<OverlaySegment> lines = overlayGuideLines(configuration_.mode, guides);
  // The halo is painted completely before the tool colour, so no halo covers a guide where lines
  // cross. It shows 1 point on each side: (4 − 2) / 2 along lines, and the extra radius around
  // handles.
  for (const auto& [colour, width, grow] : {std::tuple{halo, 4.0, 1.0}, std::tuple{tool, 2.0, 0.0}}) {
    painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    for (const OverlaySegment& line : lines) painter.drawLine(qtPoint(line.from), qtPoint(line.to));
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    for (std::size_t i = 0; i < guides.size(); ++i) {
      const double radius = handleRadius(i) + grow;
      painter.drawEllipse(qtPoint(guides[i]), radius, radius);
    }
  }
  // Painted last, so that the loupe covers any guides beneath it.
  if (showsLoupe()) paintLoupe(painter);
}

// Needs a loupe image, which is dereferenced untested.
void PerspectiveCorrectionOverlayView::paintLoupe(QPainter& painter) const {
  const OverlayPlacement& placement = configuration_.placement;
  const QImage& image = *configuration_.loupeImage;
  const Point centre = overlayLoupeCentre(dragScreenPos_, placement.availableSize);
  const double theta = placement.context().screenAngle();
  painter.save();
  // Moves the origin to the loupe's centre, turns, then steps back by 60, so the 120-wide canvas
  // turns about its own middle and its pixels lie at the same angle as the photo on screen.
  painter.translate(centre.x, centre.y);
  painter.rotate(theta * 180 / std::numbers::pi);
  painter.translate(-kLoupeSize / 2, -kLoupeSize / 2);
  const QRectF canvas(0, 0, kLoupeSize, kLoupeSize);
  // The shadow, then the magnified pixels clipped to the circle.
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0, 0, 0, 64));
  // Drawn before the clip is set, as it reaches 3 points beyond the circle.
  painter.drawEllipse(canvas.adjusted(-3, -3, 3, 3));
  QPainterPath circle;
  circle.addEllipse(canvas);
  painter.setClipPath(circle);
  // Black fills whatever part of the circle the image doesn't cover, such as beyond the photo's
  // edge.
  painter.fillRect(canvas, Qt::black);
  const Point origin = overlayLoupeImageOrigin(placement, dragScreenPos_, image.width(), kLoupeZoom);
  // Without smoothing, the enlarged pixels keep hard edges.
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.drawImage(QRectF(origin.x, origin.y, kLoupeZoom * image.width(), kLoupeZoom * image.height()), image);
  painter.setPen(QPen(QColor(255, 255, 255, 230), 1));
  painter.drawLine(QPointF(53, 60), QPointF(67, 60));
  painter.drawLine(QPointF(60, 53), QPointF(60, 67));
  // Half of the 1.5-wide ring lies outside the circle and would be cut off by the clip.
  painter.setClipping(false);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(Qt::white, 1.5));
  painter.drawEllipse(canvas);
  painter.restore();
}

void PerspectiveCorrectionOverlayView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  pressedIndex_ = overlayHandleAt(screenGuides(), ours(event->position()));
  pressPos_ = ours(event->position());
  // An ignored press goes on to the parent widget, so presses away from the handles can still be
  // used there.
  if (!pressedIndex_) event->ignore();
}

void PerspectiveCorrectionOverlayView::mouseMoveEvent(QMouseEvent* event) {
  const Point pointer = ours(event->position());
  // Hover follows the pointer only while the left button is up, so a drag across another handle
  // doesn't make that one grow.
  if (!(event->buttons() & Qt::LeftButton)) {
    setHoverIndex(overlayHandleAt(screenGuides(), pointer));
    return;
  }
  if (!pressedIndex_) return;
  if (!dragIndex_) {
    // The threshold applies only until the drag starts. From a press at (100, 100), a move to
    // (106, 106) covers 8.5 and is ignored, while (108, 106) covers exactly 10 and starts the
    // drag.
    if (std::hypot(pointer.x - pressPos_.x, pointer.y - pressPos_.y) < kDragThreshold) return;
    beginInteraction(interactionTracker(), perspectiveGuideGesture());
  }
  // Reports the pointer's own position, not its distance from the press, so the guide jumps under
  // the pointer at the first report.
  if (onDragPointChanged) onDragPointChanged(*pressedIndex_, configuration_.placement.toGuide(pointer));
  // Marks the drag as running, which keeps later moves from beginning the interaction again.
  dragIndex_ = pressedIndex_;
  dragScreenPos_ = pointer;
  update();
}

void PerspectiveCorrectionOverlayView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  endDrag(ours(event->position()), true);
}

void PerspectiveCorrectionOverlayView::endDrag(Point pointer, bool report) {
  const std::optional<std::size_t> index = dragIndex_;
  pressedIndex_.reset();
  // A click that never became a drag reports nothing and has no interaction to end.
  if (!index) return;
  if (report && onDragPointEnded) onDragPointEnded(*index, configuration_.placement.toGuide(pointer));
  dragIndex_.reset();
  endInteraction(interactionTracker(), perspectiveGuideGesture());
  update();
}

// No move event arrives once the pointer has left, so the hovered handle would otherwise stay
// enlarged.
void PerspectiveCorrectionOverlayView::leaveEvent(QEvent*) { setHoverIndex(std::nullopt); }

void PerspectiveCorrectionOverlayView::setHoverIndex(std::optional<std::size_t> index) {
  // Moves within the same handle stop here and don't reach the springs again.
  if (index == hoverIndex_) return;
  hoverIndex_ = index;
  for (std::size_t i = 0; i < springs_.size(); ++i) springs_[i]->setHovered(hoverIndex_ == i);
}

double PerspectiveCorrectionOverlayView::handleRadius(std::size_t index) const {
  return index < springs_.size() ? springs_[index]->interpolate(8, 9) : 8;
}

}  // namespace pelora
