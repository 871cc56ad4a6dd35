// The content and editor colour schemes, the canvas-aware styles and the
// canvas surface. Views draw with these resolvers (environment in, colour
// out) and never name colours themselves.
#pragma once

#include <QWidget>

#include "PeloraStyles/Palette.h"
#include "PeloraStyles/StyleEnvironment.h"

namespace pelora {

// The five colours of one scheme case.
struct ColorSchemeRecord {
  SRGBColor background, primary, secondary, tertiary, tint;
};
const ColorSchemeRecord& colorSchemeRecord(PeloraContentColorScheme scheme);
const ColorSchemeRecord& colorSchemeRecord(PeloraEditorColorScheme scheme);
// The system colour scheme a case dresses its subtree in.
ColorScheme systemColorScheme(PeloraContentColorScheme scheme);
ColorScheme systemColorScheme(PeloraEditorColorScheme scheme);

// Scheme styles: the slot of the scheme case found in the environment.
QColor PeloraContentColorSchemeBackground(const StyleEnvironment& env);
QColor PeloraContentColorSchemeForegroundPrimary(const StyleEnvironment& env);
QColor PeloraContentColorSchemeForegroundSecondary(const StyleEnvironment& env);
QColor PeloraContentColorSchemeForegroundTertiary(const StyleEnvironment& env);
QColor PeloraContentColorSchemeTint(const StyleEnvironment& env);
QColor PeloraEditorColorSchemeBackground(const StyleEnvironment& env);
QColor PeloraEditorColorSchemeForegroundPrimary(const StyleEnvironment& env);
QColor PeloraEditorColorSchemeForegroundSecondary(const StyleEnvironment& env);
QColor PeloraEditorColorSchemeForegroundTertiary(const StyleEnvironment& env);
QColor PeloraEditorColorSchemeTint(const StyleEnvironment& env);

// Canvas styles: white levels chosen by the environment's canvas colour, so
// text on the canvas stays readable on black, grays and white alike.
QColor CanvasForegroundPrimary(const StyleEnvironment& env);
QColor CanvasForegroundSecondary(const StyleEnvironment& env);
QColor CanvasForegroundTertiary(const StyleEnvironment& env);
QColor CanvasOverlayPrimaryLowContrast(const StyleEnvironment& env);
QColor CanvasOverlaySecondaryLowContrast(const StyleEnvironment& env);

// Canvas-surface styles: by the canvas colour and isCanvasSurfaceActive; an
// active surface takes the editor scheme's levels.
QColor CanvasSurfacePrimary(const StyleEnvironment& env);
QColor CanvasSurfaceSecondary(const StyleEnvironment& env);
QColor CanvasSurfaceTertiary(const StyleEnvironment& env);
QColor CanvasSurfaceBorder(const StyleEnvironment& env);  // transparent when none shows
QColor CanvasSurfaceBackground(const StyleEnvironment& env, bool isHover);

// The canvas colour as a fill: its gray level at opacity 1.
QColor color(CanvasColor canvasColor);

// Applies a canvas colour to a subtree: sets `canvasColor` and the system
// colour scheme that goes with it (light only for white). Draws nothing.
void applyCanvasColor(QWidget* widget, CanvasColor canvasColor);

// Dressing a subtree in a scheme: the scheme value, the system colour scheme,
// the scheme's background, foreground levels and tint.
void peloraContentColorScheme(QWidget* widget, PeloraContentColorScheme scheme);
void peloraEditorColorScheme(QWidget* widget, PeloraEditorColorScheme scheme);
// The parts of dressing, usable alone; they resolve against whatever scheme
// the environment holds.
void peloraContentBackground(QWidget* widget);
void peloraContentForegroundStyles(QWidget* widget);
void peloraContentTint(QWidget* widget);
void peloraEditorBackground(QWidget* widget);
void peloraEditorForegroundStyles(QWidget* widget);
void peloraEditorTint(QWidget* widget);

// Foreground levels for views drawn over the canvas.
void canvasForegroundStyles(QWidget* widget);
// Primary and secondary levels for low-contrast overlays on the canvas.
void canvasOverlayForegroundStyles(QWidget* widget);
// Levels for content on a canvas surface; the content reads the light editor
// scheme, so an active surface shows the light record.
void canvasSurfaceForegroundStyles(QWidget* widget);

// The rounded panel drawn behind content on the canvas (radius 6): the
// surface background, and its border stroked inside the edge.
class CanvasSurfaceView : public QWidget {
 public:
  explicit CanvasSurfaceView(QWidget* parent = nullptr);
  bool isHover() const { return isHover_; }
  // The caller's hover tracking decides the flag.
  void setHover(bool isHover);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  bool isHover_ = false;
};

}  // namespace pelora
