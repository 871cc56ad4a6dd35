// The rating icons: how many boxes, where, and that each box is painted.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cstdlib>

#include "PhotoInfoFeatureViews/RatingViews.h"
#include "ViewTestSupport.h"

namespace pelora {
namespace {

// The executable's one application, never destroyed: a static one would be
// torn down at exit after Qt's own globals, and crash there.
QApplication& application() { return viewTestApplication(); }

// The share of a box's pixels that are painted.
double coverage(const QImage& image, const QRectF& box) {
  // Box edges are cut down to whole pixels, and a pixel counts when it is more than about half
  // opaque, which leaves out faint antialiased edges. The box has to lie within the image, because
  // pixel() needs valid coordinates; a box without pixels gives 0 instead of a division by zero.
  int painted = 0, total = 0;
  for (int y = int(box.top()); y < int(box.bottom()); ++y)
    for (int x = int(box.left()); x < int(box.right()); ++x, ++total)
      if (qAlpha(image.pixel(x, y)) > 128) ++painted;
  return total ? double(painted) / total : 0;
}

// The canvas starts fully transparent, so any alpha found later was put there by the icons.
QImage paint(std::optional<Rating> rating, const QRectF& rect, QSize canvas = {120, 20}) {
  QImage image(canvas, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  paintRatingIcons(painter, rect, rating, Qt::white);
  return image;
}

TEST(RatingIcons, OneBoxPerStarOnePixelApartCentredInTheRect) {
  struct Case {
    std::optional<Rating> rating;
    int boxes;
  };
  // No rating still takes one box, for the slashed star, so it has the same size as a single star.
  for (const Case& c : {Case{std::nullopt, 1}, Case{Rating::one, 1}, Case{Rating::three, 3}, Case{Rating::five, 5}}) {
    const QRectF rect(0, 0, 120, 14);
    const auto boxes = ratingIconBoxes(c.rating, rect);
    ASSERT_EQ(int(boxes.size()), c.boxes);
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      EXPECT_DOUBLE_EQ(boxes[i].width(), 14);
      EXPECT_DOUBLE_EQ(boxes[i].height(), 14);
      if (i > 0) {
        EXPECT_DOUBLE_EQ(boxes[i].left() - boxes[i - 1].right(), kRatingIconSpacing);
      }
    }
    // Equal room on both sides: three boxes of 14 with two gaps of 1 are 44 wide, which leaves 38
    // at each end of the 120.
    EXPECT_DOUBLE_EQ(boxes.front().left() - rect.left(), rect.right() - boxes.back().right());
    EXPECT_EQ(ratingIconsSize(c.rating, 14), QSizeF(c.boxes * 14 + (c.boxes - 1), 14));
  }
}

TEST(RatingIcons, ANarrowRectShrinksTheStarsToFitItsWidth) {
  // Here the width sets the size, not the height of 30: 44 less four gaps of 1 is 40, or 8 for
  // each of the five stars. They then fill the rect from 10 to 54.
  const auto boxes = ratingIconBoxes(Rating::five, QRectF(10, 0, 44, 30));
  ASSERT_EQ(boxes.size(), 5u);
  EXPECT_DOUBLE_EQ(boxes.front().width(), 8);
  EXPECT_DOUBLE_EQ(boxes.front().left(), 10);
  EXPECT_DOUBLE_EQ(boxes.back().right(), 54);
}

TEST(RatingIcons, PaintsEachStarAndNothingBetweenOrOutside) {
  application();
  const QRectF rect(0, 0, 120, 20);
  const QImage stars = paint(Rating::three, rect);
  const auto boxes = ratingIconBoxes(Rating::three, rect);
  for (const QRectF& box : boxes) {
    // A filled star covers about a quarter of its box, its middle included.
    EXPECT_GT(coverage(stars, box), 0.2);
    EXPECT_LT(coverage(stars, box), 0.5);
    EXPECT_GT(qAlpha(stars.pixel(box.center().toPoint())), 200);
  }
  // Three stars of 20 run from 29 to 91. One pixel at each end is left out of the check, so a
  // softened edge does not count as paint outside.
  EXPECT_EQ(coverage(stars, QRectF(0, 0, boxes.front().left() - 1, 20)), 0);
  EXPECT_EQ(coverage(stars, QRectF(boxes.back().right() + 1, 0, 120 - boxes.back().right() - 1, 20)), 0);

  // The slashed star is an outline: inside it, beside the slash, nothing.
  const QRectF large(0, 0, 120, 40);
  const QImage slashed = paint(std::nullopt, large, {120, 40});
  const QRectF box = ratingIconBoxes(std::nullopt, large).front();
  EXPECT_GT(coverage(slashed, box), 0.1);
  // Slightly below the middle: the box is 40 high and centred on 20, so this is row 24, within the
  // outline but clear of its strokes.
  const QPoint inside(int(box.center().x()), int(box.center().y() + box.height() * 0.12));
  EXPECT_LT(qAlpha(slashed.pixel(inside)), 60);
  if (const char* out = std::getenv("PELORA_GRAB_DIR")) {
    for (auto [image, name] : {std::pair{stars, "rating-three"}, std::pair{slashed, "rating-none"}}) {
      QImage shown(image.size(), QImage::Format_RGB32);
      shown.fill(Qt::darkGray);
      // The painter is a temporary that ends with this statement, so the image is finished before
      // it is scaled and saved.
      QPainter(&shown).drawImage(0, 0, image);
      shown.scaled(image.size() * 8).save(QString(out) + "/" + name + ".png");
    }
  }
}

TEST(RatingIconsView, SizesToItsFontAndRepaintsOnANewRating) {
  application();
  RatingIconsView view(Rating::two);
  QFont font = view.font();
  font.setPixelSize(12);
  view.setFont(font);
  // The side comes from the view's font, so the test asks for it and requires only that it is no
  // less than the 12 pixels set.
  const int side = view.sizeHint().height();
  EXPECT_GE(side, 12);
  EXPECT_EQ(view.sizeHint().width(), 2 * side + 1);
  view.setRating(std::nullopt);
  EXPECT_EQ(view.sizeHint(), QSize(side, side));
  view.setRating(Rating::five);
  // At exactly its hinted size the view's rect holds the five boxes at full size.
  view.resize(view.sizeHint());
  QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  // DrawChildren alone leaves out the window background, which would otherwise fill each box and
  // make the coverage meaningless.
  view.render(&image, {}, {}, QWidget::DrawChildren);
  for (const QRectF& box : ratingIconBoxes(Rating::five, QRectF(view.rect()))) EXPECT_GT(coverage(image, box), 0.3);
}

}  // namespace
}  // namespace pelora
