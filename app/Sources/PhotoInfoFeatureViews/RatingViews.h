// A star rating drawn as icons: one filled star per star, 1 px apart, or a
// slashed star for no rating. The same drawing serves the toasts, the photo
// grid's painted cells and the info strip, so it is offered both as a
// widget and as a paint function into a rectangle.
#pragma once

#include <optional>
#include <vector>

#include <QColor>
#include <QPainterPath>
#include <QRectF>
#include <QWidget>

#include "ProjectModel/Browsing/Ratings.h"

class QPainter;

namespace pelora {

// Space between two stars.
inline constexpr qreal kRatingIconSpacing = 1;

// The boxes the icons take when drawn into `rect`: square, as tall as the
// rectangle allows (narrower when the row would not fit its width), the row
// centred. One box per star, or one for the slashed star.
std::vector<QRectF> ratingIconBoxes(std::optional<Rating> rating, const QRectF& rect);
// The size a row of icons of `iconSize` takes.
QSizeF ratingIconsSize(std::optional<Rating> rating, qreal iconSize);
// Paints the icons into `rect` in `color`.
void paintRatingIcons(QPainter& painter, const QRectF& rect, std::optional<Rating> rating, const QColor& color);

// A five-pointed star filling `box`, its top point up.
QPainterPath ratingStarPath(const QRectF& box);

// The icons sized by the widget's font, in its foreground colour.
class RatingIconsView : public QWidget {
 public:
  explicit RatingIconsView(std::optional<Rating> rating = std::nullopt, QWidget* parent = nullptr);
  std::optional<Rating> rating() const { return rating_; }
  void setRating(std::optional<Rating> rating);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::optional<Rating> rating_;
};

}  // namespace pelora
