/*
 * Lays out and paints the header of a rating group, with one geometry function as the source of
 * all positions. Painting asks it for the separator and the icon boxes and draws both from one
 * colour. The widget keeps the rating and passes its own rectangle to the same paint function, so
 * both ways of drawing agree.
 */
#include "PhotoGridFeatureViews/Internal/PhotoGridSectionHeaderView.h"

#include <QPainter>

#include "PhotoInfoFeatureViews/RatingViews.h"

namespace pelora {

namespace {

constexpr qreal kTopPadding = 10;
constexpr qreal kSeparatorHeight = 1;
constexpr qreal kRowSpacing = 15;
constexpr qreal kStarsLeading = 10;
// The stars are drawn at the height of the header's 12-point text.
constexpr qreal kStarSize = 12;
constexpr qreal kHeaderHeight = 44;

}  // namespace

std::optional<Rating> sectionHeaderRating(std::optional<XMPRating> rating) {
  if (!rating) return std::nullopt;
  return starRating(*rating);
}

SectionHeaderGeometry sectionHeaderGeometry(const QRectF& bounds, std::optional<XMPRating> rating) {
  const std::optional<Rating> stars = sectionHeaderRating(rating);
  // The sum is 10 + 1 + 15 + 12 = 38, so in bounds 44 high from y 0, top is 3, the separator spans
  // 13 to 14 and the stars start at 29.
  const qreal blockHeight = kTopPadding + kSeparatorHeight + kRowSpacing + kStarSize;
  const qreal top = bounds.top() + (bounds.height() - blockHeight) / 2;
  SectionHeaderGeometry geometry;
  geometry.separator = QRectF(bounds.left(), top + kTopPadding, bounds.width(), kSeparatorHeight);
  const QSizeF size = ratingIconsSize(stars, kStarSize);
  const QRectF starsRect(bounds.left() + kStarsLeading, geometry.separator.bottom() + kRowSpacing, size.width(),
                         size.height());
  geometry.stars = ratingIconBoxes(stars, starsRect);
  return geometry;
}

void paintSectionHeader(QPainter& painter, const QRectF& bounds, std::optional<XMPRating> rating,
                        const QColor& color) {
  const SectionHeaderGeometry geometry = sectionHeaderGeometry(bounds, rating);
  QColor line = color;
  // Scaling keeps a translucent colour's own alpha in play: 0.8 gives a line at 0.4.
  line.setAlphaF(color.alphaF() * 0.5);  // the secondary hierarchical level of the same colour
  painter.fillRect(geometry.separator, line);
  if (geometry.stars.empty()) return;
  // Uniting the boxes yields the rectangle around the whole row; front() needs at least one box,
  // hence the return above.
  QRectF starsRect = geometry.stars.front();
  for (const QRectF& box : geometry.stars) starsRect |= box;
  paintRatingIcons(painter, starsRect, sectionHeaderRating(rating), color);
}

PhotoGridSectionHeaderView::PhotoGridSectionHeaderView(QWidget* parent) : QWidget(parent) {}

void PhotoGridSectionHeaderView::setRating(std::optional<XMPRating> rating) {
  // Setting an equal rating schedules no repaint.
  if (rating_ == rating) return;
  rating_ = rating;
  update();
}

QSize PhotoGridSectionHeaderView::sizeHint() const { return {200, static_cast<int>(kHeaderHeight)}; }

void PhotoGridSectionHeaderView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  paintSectionHeader(painter, QRectF(rect()), rating_, palette().color(QPalette::WindowText));
}

}  // namespace pelora
