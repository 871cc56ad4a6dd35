// The header of one rating group of the grid, 44 high across the grid's
// width: a thin separator line and, 15 below it, the group's stars (a
// slashed star for the groups without stars), 10 in from the leading edge.
// The block is centred vertically in the header, 10 of padding above it.
// The grid paints headers straight into its viewport with
// `paintSectionHeader`; `PhotoGridSectionHeaderView` is the same drawing as a
// widget. Main thread only.
#pragma once

#include <optional>
#include <vector>

#include <QColor>
#include <QRectF>
#include <QWidget>

#include "ProjectModel/Browsing/Ratings.h"

class QPainter;

namespace pelora {

// The stars a group shows: one to five for `one` to `five`; none (the
// slashed star) for `zero`, `rejected` and no rating.
std::optional<Rating> sectionHeaderRating(std::optional<XMPRating> rating);

// Where a header of `bounds` puts its parts.
struct SectionHeaderGeometry {
  QRectF separator;
  std::vector<QRectF> stars;  // one box per icon
};
SectionHeaderGeometry sectionHeaderGeometry(const QRectF& bounds, std::optional<XMPRating> rating);

// Paints the header into `bounds` in the secondary foreground `color`.
void paintSectionHeader(QPainter& painter, const QRectF& bounds, std::optional<XMPRating> rating,
                        const QColor& color);

class PhotoGridSectionHeaderView : public QWidget {
 public:
  explicit PhotoGridSectionHeaderView(QWidget* parent = nullptr);
  std::optional<XMPRating> rating() const { return rating_; }
  // The group the header shows; none until configured.
  void setRating(std::optional<XMPRating> rating);
  // Back to no rating, so a reused header never shows its last group.
  void prepareForReuse() { setRating(std::nullopt); }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::optional<XMPRating> rating_;
};

}  // namespace pelora
