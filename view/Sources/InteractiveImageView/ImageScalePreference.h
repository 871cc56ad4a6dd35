// The zoom preference of an interactive image view: one inset preset, one
// magnification preset and which of three zoom modes is active. Translates
// to and from an ImageScale, and toggles between inset and magnification as a
// click on the image does. The presets are fixed tables, not settings.
#pragma once

#include "Coding/Coding.h"
#include "InteractiveImageView/ImageLayout.h"

namespace pelora {

struct InsetOfCanvasPreference {
  enum class Value { smallInset, mediumInset, largeInset };
  Value current = Value::smallInset;
  // pct(0.1), pct(0.2), pct(0.5).
  static double amount(Value value);
  PELORA_RECORD(InsetOfCanvasPreference, current)
};
PELORA_ENUM_TEXTS(InsetOfCanvasPreference::Value, {smallInset, "smallInset"}, {mediumInset, "mediumInset"},
                  {largeInset, "largeInset"});

struct ScaleOfContentPreference {
  // 0.25, 0.5, 1, 1.5, 2, 3 and 4 device pixels per content pixel.
  enum class Value { quarter, half, contentNative, x1_5, x2, x3, x4 };
  Value current = Value::contentNative;
  static double scale(Value value);
  PELORA_RECORD(ScaleOfContentPreference, current)
};
PELORA_ENUM_TEXTS(ScaleOfContentPreference::Value, {quarter, "quarter"}, {half, "half"},
                  {contentNative, "contentNative"}, {x1_5, "1.5x"}, {x2, "2x"}, {x3, "3x"}, {x4, "4x"});

struct ImageScalePreference {
  enum class ScaleMode { insetOfCanvas, scaleOfContent, fillWindow };

  InsetOfCanvasPreference insetOfCanvasPreference;
  ScaleOfContentPreference scaleOfContentPreference;
  ScaleMode scaleMode = ScaleMode::insetOfCanvas;

  ImageScalePreference() = default;
  ImageScalePreference(InsetOfCanvasPreference::Value inset, ScaleOfContentPreference::Value scale, ScaleMode mode)
      : insetOfCanvasPreference{inset}, scaleOfContentPreference{scale}, scaleMode(mode) {}
  // The default preference with `scale` written (an unmatched scale leaves
  // the default and is reported).
  explicit ImageScalePreference(const ImageScale& scale);

  // inset: insetOfCanvas(pct(preset), fit); magnification: scaleOfContent(preset);
  // fill window: insetOfCanvas(abs(0), fill).
  ImageScale imageScale() const;
  // Sets the mode and the matching preset; the other preset keeps its value.
  // Any fill scale selects the fill window; a fit scale must be exactly one
  // of the pct presets and a magnification one of the magnification presets,
  // else nothing changes and a runtime issue names the scale.
  void setImageScale(const ImageScale& scale);
  // What a click switches to: the magnification preset from the inset mode,
  // the inset preset (fit) from the other two.
  ImageScale toggledImageScale() const;
  void toggle() { setImageScale(toggledImageScale()); }

  // Codable, so that it can live in a shared value; its owner decides
  // whether and how it is stored.
  PELORA_RECORD(ImageScalePreference, insetOfCanvasPreference, scaleOfContentPreference, scaleMode)
};
PELORA_ENUM_TEXTS(ImageScalePreference::ScaleMode, {insetOfCanvas, "insetOfCanvas"},
                  {scaleOfContent, "scaleOfContent"}, {fillWindow, "fillWindow"});

}  // namespace pelora
