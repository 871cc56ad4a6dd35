/*
 * Turns the scheme and canvas settings held in a StyleEnvironment into concrete colours. Two
 * record tables map a scheme case to five colours, and small resolver functions pick one slot, or
 * a white level by canvas colour, each time they are called. The dressing functions store a scheme
 * value on a widget and register those resolvers, so a colour is worked out from the environment
 * given at resolve time and not when the widget is dressed. CanvasSurfaceView calls the surface
 * resolvers directly while painting, with its own hover flag as the extra input.
 */
#include "PeloraStyles/ColorSchemes.h"

#include <QPainter>

#include "PeloraStyles/Drawing.h"

namespace pelora {

// Records are function-local statics, built on first use and returned by reference, so a caller
// may keep the reference for the rest of the run. The initialisers are positional: background,
// primary, secondary, tertiary, tint.
const ColorSchemeRecord& colorSchemeRecord(PeloraContentColorScheme scheme) {
  switch (scheme) {
    case PeloraContentColorScheme::light: {
      static const ColorSchemeRecord r{Color::warmGray(), Color::gray08(), Color::gray32(), Color::gray55(),
                                       Color::accentGreenDeep()};
      return r;
    }
    // Leaves the switch for the record below it, which therefore also answers for a value outside
    // the enumerators.
    case PeloraContentColorScheme::dark: break;
    case PeloraContentColorScheme::darkest: {
      static const ColorSchemeRecord r{Color::gray08(), Color::gray100(), Color::gray67(), Color::gray55(),
                                       Color::warmWhite()};
      return r;
    }
  }
  static const ColorSchemeRecord dark{Color::gray13(), Color::gray90(), Color::gray67(), Color::gray55(),
                                      Color::warmWhite()};
  return dark;
}

// Same scheme of statics and fallback as the content overload, with an extra mid case. Here dark
// and darkest differ in the background alone (gray13 against gray08), whereas the content pair
// also differs in its primary colour.
const ColorSchemeRecord& colorSchemeRecord(PeloraEditorColorScheme scheme) {
  switch (scheme) {
    case PeloraEditorColorScheme::light: {
      static const ColorSchemeRecord r{Color::gray85(), Color::gray13(), Color::gray55(), Color::gray67(),
                                       Color::gray32()};
      return r;
    }
    case PeloraEditorColorScheme::mid: {
      static const ColorSchemeRecord r{Color::gray23(), Color::gray100(), Color::gray67(), Color::gray55(),
                                       Color::accentGreen()};
      return r;
    }
    case PeloraEditorColorScheme::dark: break;
    case PeloraEditorColorScheme::darkest: {
      static const ColorSchemeRecord r{Color::gray08(), Color::gray100(), Color::gray55(), Color::gray32(),
                                       Color::accentGreen()};
      return r;
    }
  }
  static const ColorSchemeRecord dark{Color::gray13(), Color::gray100(), Color::gray55(), Color::gray32(),
                                      Color::accentGreen()};
  return dark;
}

ColorScheme systemColorScheme(PeloraContentColorScheme scheme) {
  return scheme == PeloraContentColorScheme::light ? ColorScheme::light : ColorScheme::dark;
}
// Mid counts as dark, which fits its record: gray100 text on a gray23 background.
ColorScheme systemColorScheme(PeloraEditorColorScheme scheme) {
  return scheme == PeloraEditorColorScheme::light ? ColorScheme::light : ColorScheme::dark;
}

// The type of the environment field named by key selects the colorSchemeRecord overload. For
// example, the content Tint line becomes a function returning
// colorSchemeRecord(env.peloraContentColorScheme).tint, converted from SRGBColor to QColor on
// return. Plain functions result, so their names can be handed to the environment setters further
// down.
#define PELORA_SCHEME_STYLE(name, key, slot) \
  QColor name(const StyleEnvironment& env) { return colorSchemeRecord(env.key).slot; }

PELORA_SCHEME_STYLE(PeloraContentColorSchemeBackground, peloraContentColorScheme, background)
PELORA_SCHEME_STYLE(PeloraContentColorSchemeForegroundPrimary, peloraContentColorScheme, primary)
PELORA_SCHEME_STYLE(PeloraContentColorSchemeForegroundSecondary, peloraContentColorScheme, secondary)
PELORA_SCHEME_STYLE(PeloraContentColorSchemeForegroundTertiary, peloraContentColorScheme, tertiary)
PELORA_SCHEME_STYLE(PeloraContentColorSchemeTint, peloraContentColorScheme, tint)
PELORA_SCHEME_STYLE(PeloraEditorColorSchemeBackground, peloraEditorColorScheme, background)
PELORA_SCHEME_STYLE(PeloraEditorColorSchemeForegroundPrimary, peloraEditorColorScheme, primary)
PELORA_SCHEME_STYLE(PeloraEditorColorSchemeForegroundSecondary, peloraEditorColorScheme, secondary)
PELORA_SCHEME_STYLE(PeloraEditorColorSchemeForegroundTertiary, peloraEditorColorScheme, tertiary)
PELORA_SCHEME_STYLE(PeloraEditorColorSchemeTint, peloraEditorColorScheme, tint)

#undef PELORA_SCHEME_STYLE

namespace {

// A white level per canvas colour: black, dark gray, middle gray, white.
QColor byCanvas(const StyleEnvironment& env, double black, double darkGray, double middleGray, double white) {
  switch (env.canvasColor) {
    case CanvasColor::black: return Color::white(black);
    case CanvasColor::darkGray: return Color::white(darkGray);
    case CanvasColor::middleGray: return Color::white(middleGray);
    case CanvasColor::white: return Color::white(white);
  }
  // Reached only by a value outside the four enumerators, which is treated as middle gray.
  return Color::white(middleGray);
}

bool onWhite(const StyleEnvironment& env) { return env.canvasColor == CanvasColor::white; }

}  // namespace

// The ramp flips on white: from primary to tertiary the levels climb 0.08, 0.4, 0.5, while on
// black they fall 1.0, 0.8, 0.6. Either way the primary level stands out most.
QColor CanvasForegroundPrimary(const StyleEnvironment& env) { return byCanvas(env, 1.0, 1.0, 1.0, 0.08); }
QColor CanvasForegroundSecondary(const StyleEnvironment& env) { return byCanvas(env, 0.8, 0.8, 0.9, 0.4); }
QColor CanvasForegroundTertiary(const StyleEnvironment& env) { return byCanvas(env, 0.6, 0.6, 0.8, 0.5); }
QColor CanvasOverlayPrimaryLowContrast(const StyleEnvironment& env) { return byCanvas(env, 0.8, 0.8, 0.8, 0.4); }
QColor CanvasOverlaySecondaryLowContrast(const StyleEnvironment& env) {
  return byCanvas(env, 0.24, 0.32, 0.4, 0.9);
}

QColor CanvasSurfacePrimary(const StyleEnvironment& env) {
  return env.isCanvasSurfaceActive ? PeloraEditorColorSchemeForegroundPrimary(env) : CanvasForegroundPrimary(env);
}
QColor CanvasSurfaceSecondary(const StyleEnvironment& env) {
  return env.isCanvasSurfaceActive ? PeloraEditorColorSchemeForegroundSecondary(env)
                                   : CanvasForegroundSecondary(env);
}
QColor CanvasSurfaceTertiary(const StyleEnvironment& env) {
  return env.isCanvasSurfaceActive ? PeloraEditorColorSchemeForegroundTertiary(env)
                                   : CanvasForegroundTertiary(env);
}
QColor CanvasSurfaceBorder(const StyleEnvironment& env) {
  // Of the four combinations only an inactive surface on a non-white canvas goes without a border.
  // strokeInside draws nothing for a colour with zero alpha, so the caller needs no test of its
  // own.
  if (!env.isCanvasSurfaceActive && !onWhite(env)) return Qt::transparent;
  return Color::white(0.85);
}
// Hover lightens an active surface, and an inactive one on white (0.92 to 0.95), but darkens an
// inactive one on the other canvases, such as 0.12 to 0.10 on black.
QColor CanvasSurfaceBackground(const StyleEnvironment& env, bool isHover) {
  if (env.isCanvasSurfaceActive) {
    if (onWhite(env)) return Color::white(isHover ? 1.0 : 0.97);
    return isHover ? Color::gray85() : Color::gray74();
  }
  return isHover ? byCanvas(env, 0.10, 0.10, 0.35, 0.95) : byCanvas(env, 0.12, 0.12, 0.37, 0.92);
}

QColor color(CanvasColor canvasColor) {
  // Built once, on the first call, then indexed by the enumerator's numeric value. This relies on
  // kAllCanvasColors listing the colours in enumerator order from 0 and holding no more than four.
  static const std::array<QColor, 4> colors = [] {
    std::array<QColor, 4> out;
    for (std::size_t i = 0; i < kAllCanvasColors.size(); ++i) out[i] = Color::white(grayLevel(kAllCanvasColors[i]));
    return out;
  }();
  return colors[std::size_t(canvasColor)];
}

void applyCanvasColor(QWidget* widget, CanvasColor canvasColor) {
  environment::setCanvasColor(widget, canvasColor);
  environment::setColorScheme(widget, colorScheme(canvasColor));
}

void peloraContentBackground(QWidget* widget) {
  // Passes the resolver function itself rather than a colour, so the result follows the
  // environment it is later called with.
  environment::setBackground(widget, PeloraContentColorSchemeBackground);
}
void peloraContentForegroundStyles(QWidget* widget) {
  environment::setForegroundStyles(widget, PeloraContentColorSchemeForegroundPrimary,
                                   PeloraContentColorSchemeForegroundSecondary,
                                   PeloraContentColorSchemeForegroundTertiary);
}
void peloraContentTint(QWidget* widget) { environment::setTint(widget, PeloraContentColorSchemeTint); }
void peloraEditorBackground(QWidget* widget) { environment::setBackground(widget, PeloraEditorColorSchemeBackground); }
void peloraEditorForegroundStyles(QWidget* widget) {
  environment::setForegroundStyles(widget, PeloraEditorColorSchemeForegroundPrimary,
                                   PeloraEditorColorSchemeForegroundSecondary,
                                   PeloraEditorColorSchemeForegroundTertiary);
}
void peloraEditorTint(QWidget* widget) { environment::setTint(widget, PeloraEditorColorSchemeTint); }

void peloraContentColorScheme(QWidget* widget, PeloraContentColorScheme scheme) {
  // The scheme value goes in before the styles that read it, so a resolver run during the later
  // calls already finds the new case.
  environment::setPeloraContentColorScheme(widget, scheme);
  environment::setColorScheme(widget, systemColorScheme(scheme));
  peloraContentBackground(widget);
  peloraContentForegroundStyles(widget);
  peloraContentTint(widget);
}

// Shares the setters for system scheme, background, foreground and tint with the content version.
// Dressing one widget with both leaves those from the later call, while the two scheme values sit
// side by side.
void peloraEditorColorScheme(QWidget* widget, PeloraEditorColorScheme scheme) {
  environment::setPeloraEditorColorScheme(widget, scheme);
  environment::setColorScheme(widget, systemColorScheme(scheme));
  peloraEditorBackground(widget);
  peloraEditorForegroundStyles(widget);
  peloraEditorTint(widget);
}

void canvasForegroundStyles(QWidget* widget) {
  environment::setForegroundStyles(widget, CanvasForegroundPrimary, CanvasForegroundSecondary,
                                   CanvasForegroundTertiary);
}
void canvasOverlayForegroundStyles(QWidget* widget) {
  environment::setForegroundStyles(widget, CanvasOverlayPrimaryLowContrast, CanvasOverlaySecondaryLowContrast);
}
void canvasSurfaceForegroundStyles(QWidget* widget) {
  environment::setForegroundStyles(widget, CanvasSurfacePrimary, CanvasSurfaceSecondary, CanvasSurfaceTertiary);
  // Only the scheme value changes here; system colour scheme, background and tint are left alone.
  // With it, an active surface resolves its three levels to gray13, gray55 and gray67.
  environment::setPeloraEditorColorScheme(widget, PeloraEditorColorScheme::light);
}

CanvasSurfaceView::CanvasSurfaceView(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void CanvasSurfaceView::setHover(bool isHover) {
  // An unchanged flag returns early, so repeated hover reports cost no repaint.
  if (isHover_ == isHover) return;
  isHover_ = isHover;
  update();
}

void CanvasSurfaceView::paintEvent(QPaintEvent*) {
  // Read afresh on each paint, so nothing cached here can go stale when the canvas colour or
  // active flag changes.
  const StyleEnvironment env = styleEnvironment(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF bounds = rect();
  painter.fillPath(continuousRoundedRect(bounds, 6), CanvasSurfaceBackground(env, isHover_));
  // Drawn after the fill so that it lies on top, and with the same radius of 6 so both outlines
  // agree. Being stroked inward, the 1-wide line is not clipped at the widget's edge.
  strokeInside(painter, bounds, 6, 1, CanvasSurfaceBorder(env));
}

}  // namespace pelora
