/*
 * Works out star geometry and paints a rating as a row of filled stars, or as one crossed-out star
 * when there is none. The size and box functions share one icon count and one spacing, so the
 * widget's size hint matches what its paint event draws. Boxes are fitted to the given rectangle
 * first, then a star path is built inside each.
 */
#include "PhotoInfoFeatureViews/RatingViews.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <QPainter>
#include <QPainterPath>

#include "PeloraStyles/Drawing.h"

namespace pelora {

namespace {

// No rating still takes one place, for the crossed-out star.
int iconCount(std::optional<Rating> rating) { return rating ? static_cast<int>(rawValue(*rating)) : 1; }

}  // namespace

// The inner points sit at 0.4 of the outer radius, as a typeface's star does.
QPainterPath ratingStarPath(const QRectF& box) {
  const qreal outer = box.width() / 2;
  const qreal inner = outer * 0.4;
  // The star's own height is less than its width; centre it vertically.
  const qreal height = outer * (1 + std::cos(std::numbers::pi / 5));
  // With a box 10 wide, outer is 5 and height about 9.05, so the centre lies about 0.48 below the
  // box's centre and the spare room is equal above and below.
  const QPointF centre(box.center().x(), box.center().y() - height / 2 + outer);
  QPainterPath path;
  for (int i = 0; i < 10; ++i) {
    const qreal radius = i % 2 == 0 ? outer : inner;
    // Starts at the top, as y grows downwards, and turns 36 degrees a step; even steps are tips,
    // odd ones inner corners.
    const qreal angle = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
    const QPointF point(centre.x() + radius * std::cos(angle), centre.y() + radius * std::sin(angle));
    i == 0 ? path.moveTo(point) : path.lineTo(point);
  }
  path.closeSubpath();
  return path;
}


std::vector<QRectF> ratingIconBoxes(std::optional<Rating> rating, const QRectF& rect) {
  const int count = iconCount(rating);
  // Between count icons lie count - 1 gaps, taken off before the width is shared out.
  const qreal fitWidth = (rect.width() - kRatingIconSpacing * (count - 1)) / count;
  // A rectangle too narrow for the gaps alone would give a negative side; at 0 the painting
  // function returns early.
  const qreal side = std::max<qreal>(0, std::min(rect.height(), fitWidth));
  const QSizeF row = ratingIconsSize(rating, side);
  const qreal left = rect.center().x() - row.width() / 2;
  const qreal top = rect.center().y() - side / 2;
  std::vector<QRectF> boxes;
  boxes.reserve(count);
  for (int i = 0; i < count; ++i) boxes.emplace_back(left + i * (side + kRatingIconSpacing), top, side, side);
  return boxes;
}

QSizeF ratingIconsSize(std::optional<Rating> rating, qreal iconSize) {
  const int count = iconCount(rating);
  return {count * iconSize + (count - 1) * kRatingIconSpacing, iconSize};
}

void paintRatingIcons(QPainter& painter, const QRectF& rect, std::optional<Rating> rating, const QColor& color) {
  const auto boxes = ratingIconBoxes(rating, rect);
  if (boxes.empty() || boxes.front().width() <= 0) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  if (rating) {
    for (const QRectF& box : boxes) painter.fillPath(ratingStarPath(box), color);
  } else {
    // The outline of a star crossed by a slash from its top left to its
    // bottom right, with a gap cut around the slash so the two read apart.
    const QRectF box = boxes.front();
    // A box 20 wide gives a line of 1.8; one of 10 would give 0.9 and is raised to 1.
    const qreal line = std::max<qreal>(1, box.width() * 0.09);
    // Half the pen's width on each side keeps the stroke inside the box.
    const QRectF inset = box.adjusted(line / 2, line / 2, -line / 2, -line / 2);
    const QLineF slash(box.topLeft() + QPointF(line, line), box.bottomRight() - QPointF(line, line));
    QPainterPath gap;
    {
      QPainterPathStroker stroker;
      // The slash covers the middle third of this band, leaving one line's width clear on either
      // side.
      stroker.setWidth(line * 3);
      stroker.setCapStyle(Qt::FlatCap);
      QPainterPath slashPath;
      slashPath.moveTo(slash.p1());
      slashPath.lineTo(slash.p2());
      gap = stroker.createStroke(slashPath);
    }
    QPainterPath clip;
    // Wider than the box, so that only the gap cuts the outline.
    clip.addRect(box.adjusted(-line, -line, line, line));
    painter.setClipPath(clip.subtracted(gap), Qt::IntersectClip);
    painter.setPen(QPen(color, line, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(ratingStarPath(inset));
    // Still clipped, the slash would vanish, since it lies wholly inside the gap.
    painter.setClipping(false);
    painter.setPen(QPen(color, line, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(slash);
  }
  painter.restore();
}

RatingIconsView::RatingIconsView(std::optional<Rating> rating, QWidget* parent) : QWidget(parent), rating_(rating) {
  setObjectName("RatingIconsView");
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void RatingIconsView::setRating(std::optional<Rating> rating) {
  if (rating == rating_) return;
  rating_ = rating;
  // The number of stars sets the width, so the layout must ask for the size hint again.
  updateGeometry();
  update();
}

QSize RatingIconsView::sizeHint() const {
  return ratingIconsSize(rating_, symbolSize(font()).height()).toSize();
}

void RatingIconsView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintRatingIcons(painter, rect(), rating_, palette().color(foregroundRole()));
}

}  // namespace pelora
