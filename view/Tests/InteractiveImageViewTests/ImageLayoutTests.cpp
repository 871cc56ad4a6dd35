/*
 * Checks the arithmetic that takes canvas, content, position and scale to a placed image, and the
 * preference that stands for a scale. A table compares the regular layout, in points with y down,
 * and for some rows the flipped one, in device pixels with y up. The scale tests fix which values
 * count as equal and how they print. The preference tests then write scales, toggle and read them
 * back, including scales that have no preset.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "InteractiveImageView/ImageLayout.h"
#include "InteractiveImageView/ImageScalePreference.h"
#include "IssueReporting/IssueReporting.h"

namespace pelora {
namespace {

using Amount = ImageScale::InsetOfCanvasAmount;
using Mode = ImageScale::ContentMode;

ImageLayout photoLayout(ImageScale scale, ImagePosition position = ImagePosition::center()) {
  return {ImageCanvas{{1000, 800}, {}, 2}, ImageContent{{4000, 3000}}, position, scale};
}

TEST(ImageLayout, CalculationsPlaceTheContent) {
  struct Case {
    const char* name;
    ImageLayout layout;
    double scale;
    Size regular;
    // Set only for the rows that also check the flipped layout.
    std::optional<Size> flipped;
  };
  ImageLayout withInsets = photoLayout(ImageScale::native());
  // Top, leading, bottom, trailing. The content area's centre is at (20 + 500, 30 + 400), less
  // half of 2000 × 1500 points: (-480, -320). Flipped counts from the bottom in pixels: 20 + (1600
  // - 3000) / 2 = -680.
  withInsets.canvas.contentAreaInsets = {30, 20, 10, 40};
  // The flipped offset comes from the unrounded place: small fit leaves (1600 - 1350) / 2 = 125
  // pixels below the image, while going through the rounded 63 points would give 124. An inset of
  // 401 points on both sides takes 802 from a height of 800, so the scale is 0 and the image
  // shrinks to its canvas point, here the centre.
  const std::vector<Case> cases{
      // Inset 900 × 720; sx 0.45, sy 0.48; y = 400 − 337.5 rounds away from zero.
      {"small fit", photoLayout(ImageScale::InsetOfCanvas::small()), 0.45, {50, 63}, Size{100, 125}},
      {"small fill", photoLayout(ImageScale::insetOfCanvas(Amount::pct(0.1), Mode::fill)), 0.48, {20, 40},
       Size{40, 80}},
      {"native", photoLayout(ImageScale::native()), 1, {-500, -350}, Size{-1000, -700}},
      {"native with insets", withInsets, 1, {-480, -320}, Size{-960, -680}},
      {"leading fit", photoLayout(ImageScale::fit(), ImagePosition::leading()), 0.5, {0, 25}, std::nullopt},
      {"trailing fit", photoLayout(ImageScale::fit(), ImagePosition::trailing()), 0.5, {0, 25}, std::nullopt},
      {"abs inset past half the height", photoLayout(ImageScale::insetOfCanvas(Amount::abs(401), Mode::fit)), 0,
       {500, 400}, std::nullopt},
      {"abs inset past half the width, fill", photoLayout(ImageScale::insetOfCanvas(Amount::abs(501), Mode::fill)),
       0, {500, 400}, std::nullopt},
      {"canvas point outside the area",
       photoLayout(ImageScale::native(), ImagePosition{{-1, 2}, {0, 0}}), 1, {-1000, 1600}, std::nullopt},
  };
  for (const Case& c : cases) {
    const ImageLayout::Calculation regular = c.layout.regularCalculation();
    EXPECT_DOUBLE_EQ(regular.scale, c.scale) << c.name;
    EXPECT_EQ(regular.offset, c.regular) << c.name;
    if (c.flipped) {
      const ImageLayout::Calculation flipped = c.layout.flippedCalculation();
      EXPECT_EQ(flipped.offset, *c.flipped) << c.name;
      EXPECT_DOUBLE_EQ(flipped.scale, c.scale) << c.name;
    }
  }
  // Leading and trailing fit put the edge on the content area's edge
  // (the content fills the width, so both are at x = leading = 0); with a
  // leading inset the edge moves with it.
  ImageLayout inset = photoLayout(ImageScale::InsetOfCanvas::medium(), ImagePosition::leading());
  inset.canvas.contentAreaInsets.leading = 37;
  // The leading edge sits on the area's inset itself; the medium scale adds nothing to the 37.
  EXPECT_EQ(inset.regularCalculation().offset.width, 37);
}

TEST(ImageScale, EqualityHashingAndPrintedForm) {
  // Zero is the same inset in either unit, so these two are equal and must hash alike. At 0.1 the
  // unit matters: a tenth of a point against 10 %.
  const ImageScale absZeroFill = ImageScale::insetOfCanvas(Amount::abs(0), Mode::fill);
  const ImageScale pctZeroFill = ImageScale::insetOfCanvas(Amount::pct(0), Mode::fill);
  EXPECT_EQ(absZeroFill, pctZeroFill);
  EXPECT_EQ(absZeroFill.hashValue(), pctZeroFill.hashValue());
  EXPECT_TRUE(absZeroFill.isFillWindow());
  EXPECT_TRUE(pctZeroFill.isFillWindow());
  EXPECT_FALSE(ImageScale::fit().isFillWindow());
  EXPECT_FALSE(ImageScale::insetOfCanvas(Amount::abs(1), Mode::fill).isFillWindow());

  const std::vector<std::pair<ImageScale, ImageScale>> different{
      {ImageScale::insetOfCanvas(Amount::abs(0.1), Mode::fit), ImageScale::insetOfCanvas(Amount::pct(0.1), Mode::fit)},
      {ImageScale::fit(), ImageScale::fill()},
      {ImageScale::native(), ImageScale::scaleOfContent(2)},
      {ImageScale::scaleOfContent(0), ImageScale::insetOfCanvas(Amount::abs(0), Mode::fit)},
  };
  for (const auto& [a, b] : different) {
    EXPECT_FALSE(a == b) << a.description() << " vs " << b.description();
    // Stricter than hashing requires: unequal values may collide in general, but these pairs must
    // not.
    EXPECT_NE(a.hashValue(), b.hashValue()) << a.description();
  }
  EXPECT_EQ(ImageScale::insetOfCanvas(Amount::pct(0.3), Mode::fit).description(), "insetOfCanvas(pct(0.3), fit)");
  EXPECT_EQ(ImageScale::insetOfCanvas(Amount::abs(12), Mode::fill).description(), "insetOfCanvas(abs(12), fill)");
  EXPECT_EQ(ImageScale::scaleOfContent(0.8).description(), "scaleOfContent(0.8)");
}

TEST(ImageScalePreference, ReadsWritesAndToggles) {
  using P = ImageScalePreference;
  P preference;
  EXPECT_EQ(preference.imageScale(), ImageScale::InsetOfCanvas::small());
  EXPECT_EQ(preference.toggledImageScale(), ImageScale::native());

  preference.setImageScale(ImageScale::scaleOfContent(2));
  EXPECT_EQ(preference, P(InsetOfCanvasPreference::Value::smallInset, ScaleOfContentPreference::Value::x2,
                          P::ScaleMode::scaleOfContent));
  // Toggling changes the mode and keeps both stored choices, so the second toggle finds the x2 set
  // above.
  preference.toggle();
  EXPECT_EQ(preference.scaleMode, P::ScaleMode::insetOfCanvas);
  EXPECT_EQ(preference.imageScale(), ImageScale::InsetOfCanvas::small());
  preference.toggle();
  EXPECT_EQ(preference.imageScale(), ImageScale::scaleOfContent(2));

  preference.setImageScale(ImageScale::insetOfCanvas(Amount::abs(12), Mode::fill));
  // The fill mode has no amount of its own: the 12 is dropped, and the scale reads back as abs(0).
  EXPECT_EQ(preference.scaleMode, P::ScaleMode::fillWindow);
  const ImageScale fill = preference.imageScale();
  EXPECT_EQ(fill.insetOfCanvasValue().amount.kind, Amount::Kind::abs);
  EXPECT_EQ(fill, ImageScale::fill());
  // From fill window the toggle goes to the stored inset, not to the stored content scale.
  preference.toggle();
  EXPECT_EQ(preference.imageScale(), ImageScale::InsetOfCanvas::small());

  preference.setImageScale(ImageScale::InsetOfCanvas::large());
  EXPECT_EQ(preference.insetOfCanvasPreference.current, InsetOfCanvasPreference::Value::largeInset);
  EXPECT_EQ(preference.toggledImageScale(), ImageScale::scaleOfContent(2));

  // Every preset reads back as what was written.
  for (double s : {0.25, 0.5, 1.0, 1.5, 2.0, 3.0, 4.0}) {
    P p;
    p.setImageScale(ImageScale::scaleOfContent(s));
    EXPECT_EQ(p.imageScale(), ImageScale::scaleOfContent(s));
  }
  const P fromScale(ImageScale::scaleOfContent(3));
  EXPECT_EQ(fromScale, P(InsetOfCanvasPreference::Value::smallInset, ScaleOfContentPreference::Value::x3,
                         P::ScaleMode::scaleOfContent));
}

TEST(ImageScalePreference, UnmatchedScalesChangeNothingAndAreReported) {
  const std::vector<std::pair<ImageScale, std::string>> cases{
      {ImageScale::insetOfCanvas(Amount::pct(0.3), Mode::fit), "No inset preference matches insetOfCanvas(pct(0.3), fit)"},
      {ImageScale::insetOfCanvas(Amount::abs(0.1), Mode::fit), "No inset preference matches insetOfCanvas(abs(0.1), fit)"},
      {ImageScale::scaleOfContent(0.8), "No scale preference matches scaleOfContent(0.8)"},
  };
  for (const auto& [scale, message] : cases) {
    ImageScalePreference preference;
    // Start from a state other than the default, so that a rejected scale that reset the
    // preference would be noticed.
    preference.setImageScale(ImageScale::scaleOfContent(4));
    const ImageScalePreference before = preference;
    ExpectedIssues issue(message);
    preference.setImageScale(scale);
    EXPECT_EQ(issue.matched(), 1) << message;
    EXPECT_EQ(preference, before) << message;
  }
  // The report comes from the constructor, so the expectation has to exist first. With no earlier
  // value to keep, the result is the default preference.
  ExpectedIssues issue("No scale preference matches scaleOfContent(0.8)");
  EXPECT_EQ(ImageScalePreference(ImageScale::scaleOfContent(0.8)), ImageScalePreference());
}

}  // namespace
}  // namespace pelora
