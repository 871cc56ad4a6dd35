/*
 * Works out how large the content is drawn and where its top-left corner falls, from the canvas,
 * the content size, the anchor and the scale. The scale is settled first, either taken as given or
 * derived from an inset rectangle, and the offset then places the anchored content point on the
 * canvas point. One unrounded placement feeds both results, which differ only in units, origin and
 * rounding. The hashes and the text form of a scale are here too.
 */
#include "InteractiveImageView/ImageLayout.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>

namespace pelora {

namespace {

void combine(std::size_t& seed, std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); }

// The shortest text that reads back as the same number.
std::string number(double value) {
  // The shortest form of a double needs at most 24 characters, so 32 suffice. std::to_chars writes
  // no terminator, hence the explicit end below.
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

struct Placement {
  double s;
  double x;  // points from the left of the drawing area
  double y;  // points from the top
};

Placement place(const ImageLayout& layout) {
  const ImageCanvas& canvas = layout.canvas;
  const double w = canvas.contentAreaSize.width;
  const double h = canvas.contentAreaSize.height;
  const double d = canvas.displayScale;
  const double contentWidth = layout.content.sizeInPixels.width / d;
  const double contentHeight = layout.content.sizeInPixels.height / d;
  const double s = layout.effectiveScale();
  const ImagePosition& p = layout.position;
  // With no inset, an area 800 wide, both points at 0.5, scale 1 and content 400 wide, x = 400 -
  // 200 = 200, which centres the content.
  return {s, canvas.contentAreaInsets.leading + p.canvasPoint.x * w - p.contentPoint.x * s * contentWidth,
          canvas.contentAreaInsets.top + p.canvasPoint.y * h - p.contentPoint.y * s * contentHeight};
}

}  // namespace

std::size_t ImageScale::InsetOfCanvasAmount::hashValue() const {
  // Zero amounts are equal whatever their kind; libstdc++ also hashes -0 as 0.
  if (value == 0) return std::hash<double>{}(0.0);
  // For other amounts the kind is part of the hash, since 10 as abs and 10 as pct are different
  // insets.
  std::size_t seed = std::hash<int>{}(static_cast<int>(kind));
  combine(seed, std::hash<double>{}(value));
  return seed;
}

bool ImageScale::isFillWindow() const {
  if (!isInsetOfCanvas()) return false;
  const InsetOfCanvas& inset = insetOfCanvasValue();
  // The kind is not looked at, because a zero inset is the same rectangle either way.
  return inset.mode == ContentMode::fill && inset.amount.value == 0;
}

std::size_t ImageScale::hashValue() const {
  std::size_t seed = std::hash<int>{}(static_cast<int>(whichCase()));
  if (isScaleOfContent()) {
    combine(seed, std::hash<double>{}(scaleOfContentValue().rawValue));
  } else {
    // Goes through the amount's own hash, so that zero insets of different kinds give one hash
    // here as well.
    combine(seed, insetOfCanvasValue().amount.hashValue());
    combine(seed, std::hash<int>{}(static_cast<int>(insetOfCanvasValue().mode)));
  }
  return seed;
}

std::string ImageScale::description() const {
  if (isScaleOfContent()) return "scaleOfContent(" + number(scaleOfContentValue().rawValue) + ")";
  const InsetOfCanvas& inset = insetOfCanvasValue();
  const char* kind = inset.amount.kind == InsetOfCanvasAmount::Kind::abs ? "abs" : "pct";
  const char* mode = inset.mode == ContentMode::fit ? "fit" : "fill";
  return std::string("insetOfCanvas(") + kind + "(" + number(inset.amount.value) + "), " + mode + ")";
}

double ImageLayout::effectiveScale() const {
  if (scale.isScaleOfContent()) return scale.scaleOfContentValue().rawValue;
  const ImageScale::InsetOfCanvas& inset = scale.insetOfCanvasValue();
  const double w = canvas.contentAreaSize.width;
  const double h = canvas.contentAreaSize.height;
  const bool pct = inset.amount.kind == ImageScale::InsetOfCanvasAmount::Kind::pct;
  // A pct amount is the share removed from the whole side, half at each edge: 0.1 of 1000 gives dx
  // = 50 and leaves 900.
  const double dx = pct ? 0.5 * inset.amount.value * w : inset.amount.value;
  const double dy = pct ? 0.5 * inset.amount.value * h : inset.amount.value;
  double insetWidth = w - 2 * dx;
  double insetHeight = h - 2 * dy;
  // A rectangle inset past either of its sides is the null rectangle.
  if (!(insetWidth >= 0) || !(insetHeight >= 0)) insetWidth = insetHeight = 0;
  const double d = canvas.displayScale;
  const double sx = insetWidth / (content.sizeInPixels.width / d);
  const double sy = insetHeight / (content.sizeInPixels.height / d);
  // With ratios of 1.5 and 1, fit takes 1 so that both sides stay inside, and fill takes 1.5 so
  // that both are covered.
  return inset.mode == ImageScale::ContentMode::fit ? std::min(sx, sy) : std::max(sx, sy);
}

ImageLayout::Calculation ImageLayout::regularCalculation() const {
  const Placement p = place(*this);
  // Only the offset is rounded, to whole points. The scale stays exact.
  return {{std::round(p.x), std::round(p.y)}, p.s};
}

ImageLayout::Calculation ImageLayout::flippedCalculation() const {
  const Placement p = place(*this);
  const double d = canvas.displayScale;
  const double contentHeight = content.sizeInPixels.height / d;
  // Distance from the bottom of the canvas to the bottom of the content: height 600, drawn height
  // 300 and y = 100 leave 200.
  const double fromBottom = canvas.canvasSize().height - p.s * contentHeight - p.y;
  // Converted to pixels before rounding, so at display scale 2 an offset of 10.5 points is kept as
  // 21.
  return {{std::round(d * p.x), std::round(d * fromBottom)}, p.s};
}

}  // namespace pelora
