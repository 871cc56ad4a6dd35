// The plain values of an interactive image view: the canvas that holds the
// image, the image (the content), where it is anchored, how large it is
// shown, and the arithmetic that turns them into the rectangle at which the
// content is drawn, in points (top-left origin, for placing views) and in
// device pixels (bottom-left origin, for drawing). No side effects.
#pragma once

#include <cstddef>
#include <string>
#include <variant>

#include "Geometry/Geometry.h"

namespace pelora {

struct ImageInsets {
  double top = 0;
  double leading = 0;
  double bottom = 0;
  double trailing = 0;
  bool operator==(const ImageInsets&) const = default;
};

// The view that holds the content. The content area (inside the safe area)
// starts at (leading, top) of the whole drawing area.
struct ImageCanvas {
  Size contentAreaSize;           // points
  ImageInsets contentAreaInsets;  // points, between content area and drawing-area edges
  double displayScale = 1;        // device pixels per point

  Size canvasSize() const {
    const ImageInsets& i = contentAreaInsets;
    return {contentAreaSize.width + i.leading + i.trailing, contentAreaSize.height + i.top + i.bottom};
  }
  Rect canvasRect() const { return {0, 0, canvasSize().width, canvasSize().height}; }
  Rect contentAreaRect() const {
    return {contentAreaInsets.leading, contentAreaInsets.top, contentAreaSize.width, contentAreaSize.height};
  }
  bool operator==(const ImageCanvas&) const = default;
};

struct ImageContent {
  Size sizeInPixels;
  bool operator==(const ImageContent&) const = default;
};

// The content point `contentPoint` (0…1 across the content) lies on the
// point `canvasPoint` (0…1 across the content area; values outside lie
// outside it and are kept as they are).
struct ImagePosition {
  Point canvasPoint{0.5, 0.5};
  Point contentPoint{0.5, 0.5};

  static ImagePosition named(double x, double y) { return {{x, y}, {x, y}}; }
  static ImagePosition center() { return named(0.5, 0.5); }
  static ImagePosition leading() { return named(0, 0.5); }
  static ImagePosition trailing() { return named(1, 0.5); }
  static ImagePosition top() { return named(0.5, 0); }
  static ImagePosition bottom() { return named(0.5, 1); }

  bool operator==(const ImagePosition&) const = default;
};

// How large the content is shown: an explicit magnification, or an inset of
// the content area that the content fits into or fills.
class ImageScale {
 public:
  // Device pixels per content pixel: 1 shows one content pixel on one device pixel.
  struct ScaleOfContent {
    double rawValue = 1;
    static ScaleOfContent native() { return {1}; }
    bool operator==(const ScaleOfContent&) const = default;
  };

  // `abs`: points off each side of the content area; `pct`: the fraction of
  // the content area's width (height) taken off in total, half on each side.
  // Amounts of different kinds are equal only when both are zero.
  struct InsetOfCanvasAmount {
    enum class Kind { abs, pct };
    Kind kind = Kind::abs;
    double value = 0;
    static InsetOfCanvasAmount abs(double v) { return {Kind::abs, v}; }
    static InsetOfCanvasAmount pct(double v) { return {Kind::pct, v}; }
    bool operator==(const InsetOfCanvasAmount& other) const {
      if (kind == other.kind) return value == other.value;
      return value == 0 && other.value == 0;
    }
    std::size_t hashValue() const;
  };

  enum class ContentMode { fit, fill };

  struct InsetOfCanvas {
    InsetOfCanvasAmount amount;
    ContentMode mode = ContentMode::fit;
    static InsetOfCanvas fit() { return {InsetOfCanvasAmount::abs(0), ContentMode::fit}; }
    static InsetOfCanvas fill() { return {InsetOfCanvasAmount::abs(0), ContentMode::fill}; }
    static InsetOfCanvas small() { return {InsetOfCanvasAmount::pct(0.1), ContentMode::fit}; }
    static InsetOfCanvas medium() { return {InsetOfCanvasAmount::pct(0.2), ContentMode::fit}; }
    static InsetOfCanvas large() { return {InsetOfCanvasAmount::pct(0.5), ContentMode::fit}; }
    bool operator==(const InsetOfCanvas&) const = default;
  };

  enum class Case { scaleOfContent, insetOfCanvas };

  ImageScale() : value_(ScaleOfContent{}) {}
  ImageScale(ScaleOfContent v) : value_(v) {}  // NOLINT: a case converts to its enumeration
  ImageScale(InsetOfCanvas v) : value_(v) {}   // NOLINT

  static ImageScale scaleOfContent(double rawValue) { return ScaleOfContent{rawValue}; }
  static ImageScale insetOfCanvas(InsetOfCanvasAmount amount, ContentMode mode) { return InsetOfCanvas{amount, mode}; }
  static ImageScale native() { return ScaleOfContent::native(); }
  static ImageScale fit() { return InsetOfCanvas::fit(); }
  static ImageScale fill() { return InsetOfCanvas::fill(); }

  Case whichCase() const { return value_.index() == 0 ? Case::scaleOfContent : Case::insetOfCanvas; }
  bool isScaleOfContent() const { return whichCase() == Case::scaleOfContent; }
  bool isInsetOfCanvas() const { return whichCase() == Case::insetOfCanvas; }
  // The payloads; only for the matching case.
  const ScaleOfContent& scaleOfContentValue() const { return std::get<ScaleOfContent>(value_); }
  const InsetOfCanvas& insetOfCanvasValue() const { return std::get<InsetOfCanvas>(value_); }

  // An inset scale with a zero amount (of either kind) that fills: laid out
  // on the whole drawing area instead of the content area.
  bool isFillWindow() const;

  bool operator==(const ImageScale&) const = default;
  // Agrees with equality: abs(0) and pct(0) hash alike.
  std::size_t hashValue() const;
  // "scaleOfContent(2)", "insetOfCanvas(pct(0.3), fit)".
  std::string description() const;

 private:
  std::variant<ScaleOfContent, InsetOfCanvas> value_;
};

// Everything needed to place the content.
struct ImageLayout {
  ImageCanvas canvas;
  ImageContent content;
  ImagePosition position;
  ImageScale scale;

  // `offset` is the content's corner; `scale` device pixels per content pixel.
  struct Calculation {
    Size offset;
    double scale = 1;
    bool operator==(const Calculation&) const = default;
  };

  // With w, h the content area, d the display scale, W' = W / d and
  // H' = H / d the content in points, (cx, cy) the canvas point and
  // (px, py) the content point:
  //   s = the scale's magnification, or for an inset scale the smaller
  //       (fit) or larger (fill) of inset width / W' and inset height / H',
  //       where the inset rectangle loses dx = dy = a (abs) or dx = a·w/2,
  //       dy = a·h/2 (pct) on each side and is empty (0 × 0) when either
  //       side would become negative;
  //   x = leading + cx·w − px·s·W',  y = top + cy·h − py·s·H'.
  double effectiveScale() const;

  // The top-left corner in whole points (y down): (round(x), round(y)),
  // halves away from zero.
  Calculation regularCalculation() const;
  // The bottom-left corner in whole device pixels (y up):
  // (round(d·x), round(d·y')) with y' = (h + top + bottom) − s·H' − y.
  Calculation flippedCalculation() const;
};

}  // namespace pelora
