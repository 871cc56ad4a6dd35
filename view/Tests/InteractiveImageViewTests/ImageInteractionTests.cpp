/*
 * Exercises the state that decides where an image lies on its canvas. A touch ties the content
 * point under the pointer to a canvas point, a move carries that content point to a new pointer
 * position, and a scale change either keeps the anchor or recentres. Helpers build a fixed photo
 * on a fixed canvas and work out where a content point lands, so results can be checked in points.
 * A touch or move that lacks what it measures has to report an issue and change nothing.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "InteractiveImageView/ImageInteraction.h"
#include "IssueReporting/IssueReporting.h"

namespace pelora {
namespace {

using Amount = ImageScale::InsetOfCanvasAmount;
using Mode = ImageScale::ContentMode;

ImageInteraction photoInteraction(ImageScale scale = ImageScale::InsetOfCanvas::small()) {
  return ImageInteraction(ImageCanvas{{1000, 800}, {}, 2}, ImageContent{{4000, 3000}}, ImagePosition::center(), scale);
}

// Where a content point lies in the drawing area, in points.
Point interactionPlaced(const ImageInteraction& interaction, Point contentPoint) {
  // Content points are fractions of the content, and the scale is device pixels per content pixel,
  // so dividing by the display scale gives points: 0.45 × 4000 / 2 = 900 wide at the small inset.
  // Needs both canvas and content, since layout() is dereferenced.
  const ImageLayout layout = *interaction.layout();
  const ImageLayout::Calculation c = layout.regularCalculation();
  const double d = layout.canvas.displayScale;
  return {c.offset.width + contentPoint.x * c.scale * layout.content.sizeInPixels.width / d,
          c.offset.height + contentPoint.y * c.scale * layout.content.sizeInPixels.height / d};
}

TEST(ImageInteraction, TouchAnchorsAndAZoomKeepsTheTouchedPoint) {
  ImageInteraction interaction = photoInteraction();
  // The corner of the small fit image: 50 / 1000 = 0.05 across and 63 / 800 = 0.07875 down, over
  // content point (0, 0).
  interaction.touch({50, 63});
  EXPECT_DOUBLE_EQ(interaction.imagePosition.canvasPoint.x, 0.05);
  EXPECT_DOUBLE_EQ(interaction.imagePosition.canvasPoint.y, 0.07875);
  EXPECT_NEAR(interaction.imagePosition.contentPoint.x, 0, 1e-12);
  EXPECT_NEAR(interaction.imagePosition.contentPoint.y, 0, 1e-12);
  EXPECT_EQ(interaction.lastTouchedPosition, interaction.imagePosition);

  ImageInteraction zoomed = interaction;
  zoomed.setImageScale(ImageScale::native());
  EXPECT_EQ(zoomed.layout()->regularCalculation().offset, (Size{50, 63}));

  ImageInteraction medium = interaction;
  medium.setImageScale(ImageScale::InsetOfCanvas::medium());
  // Going to another inset scale centres the image instead of keeping the anchor, yet the last
  // touch survives.
  EXPECT_EQ(medium.imagePosition, ImagePosition::center());
  EXPECT_EQ(medium.lastTouchedPosition, interaction.lastTouchedPosition);

  // An equal scale keeps the anchor, and the new value is stored.
  ImageInteraction fill = photoInteraction(ImageScale::insetOfCanvas(Amount::abs(0), Mode::fill));
  fill.touch({10, 10});
  const ImagePosition anchored = fill.imagePosition;
  fill.setImageScale(ImageScale::insetOfCanvas(Amount::pct(0), Mode::fill));
  EXPECT_EQ(fill.imagePosition, anchored);
  EXPECT_EQ(fill.imageScale().insetOfCanvasValue().amount.kind, Amount::Kind::pct);
}

TEST(ImageInteraction, FillWindowUsesTheWholeDrawingArea) {
  for (const bool fillWindow : {true, false}) {
    ImageInteraction interaction = photoInteraction(fillWindow ? ImageScale::fill() : ImageScale::fit());
    // The drawing area is 748 + 52 = 800 high. Fill window measures from its top; fit measures
    // from the content area, which starts 52 lower, so y = 0 becomes -52 / 748.
    interaction.canvas = ImageCanvas{{1000, 748}, {52, 0, 0, 0}, 2};
    interaction.touch({0, 0});
    EXPECT_DOUBLE_EQ(interaction.imagePosition.canvasPoint.x, 0) << fillWindow;
    EXPECT_DOUBLE_EQ(interaction.imagePosition.canvasPoint.y, fillWindow ? 0 : -52.0 / 748) << fillWindow;
    interaction.move({0, 52});
    EXPECT_DOUBLE_EQ(interaction.imagePosition.canvasPoint.y, fillWindow ? 52.0 / 800 : 0) << fillWindow;
  }
}

TEST(ImageInteraction, MoveCarriesTheTouchedContentPointToThePointer) {
  ImageInteraction interaction = photoInteraction(ImageScale::scaleOfContent(1.5));
  interaction.touch({300, 200});
  const Point touched = interaction.imagePosition.contentPoint;
  // The last two lie off the canvas: a move is not clamped. Half a point is one device pixel at
  // display scale 2, the room that rounding of the offset needs.
  for (const Point q : {Point{310, 180}, Point{-400, 1200}, Point{5000, -3000}}) {
    interaction.move(q);
    EXPECT_EQ(interaction.imagePosition.contentPoint, touched);
    const Point at = interactionPlaced(interaction, touched);
    EXPECT_LE(std::abs(at.x - q.x), 0.5);
    EXPECT_LE(std::abs(at.y - q.y), 0.5);
  }
  // The moves leave the last touch where it was, at 300 / 1000 and 200 / 800.
  EXPECT_EQ(interaction.lastTouchedPosition.canvasPoint, (Point{0.3, 0.25}));
}

TEST(ImageInteraction, TouchAndMoveNeedWhatTheyMeasure) {
  ImageInteraction noContent = photoInteraction();
  noContent.content.reset();
  ImageInteraction noCanvas = photoInteraction();
  noCanvas.canvas.reset();
  for (ImageInteraction* interaction : {&noContent, &noCanvas}) {
    const ImageInteraction before = *interaction;
    ExpectedIssues issue("touch without content, canvas, or layout");
    interaction->touch({1, 1});
    EXPECT_EQ(issue.matched(), 1);
    EXPECT_EQ(*interaction, before);
  }
  ExpectedIssues issue("move without canvas");
  const ImageInteraction before = noCanvas;
  noCanvas.move({1, 1});
  EXPECT_EQ(issue.matched(), 1);
  EXPECT_EQ(noCanvas, before);
  noContent.move({500, 400});  // a move needs no content
  EXPECT_EQ(noContent.imagePosition.canvasPoint, (Point{0.5, 0.5}));
}

}  // namespace
}  // namespace pelora
