// The toolbar panel's look: five colour styles that read well in the
// window's toolbar and over each canvas colour, the capsule container every
// element sits in, and the chevrons of its menus.
#pragma once

#include <QWidget>
#include <array>

#include "CanvasColor/CanvasColor.h"
#include "PeloraStyles/Palette.h"
#include "PeloraStyles/StyleEnvironment.h"
#include "ToolbarPanelFeature/ToolbarPanelFeature.h"

class QHBoxLayout;
class QPainter;

namespace pelora {

enum class ToolbarPanelStyle { primary, secondary, accent, background, stroke };
inline constexpr std::array<ToolbarPanelStyle, 5> kAllToolbarPanelStyles = {
    ToolbarPanelStyle::primary, ToolbarPanelStyle::secondary, ToolbarPanelStyle::accent,
    ToolbarPanelStyle::background, ToolbarPanelStyle::stroke};

// The colour of a style where the panel is drawn. In the toolbar the canvas
// colour is ignored: grey 1.0, 0.67, accentGreen, 0.13, white at 0.05. Over
// the canvas, the primary and accent switch only for white (black, grey
// 0.23); the secondary is 0.8 over black and dark grey, 0.9 over middle grey
// and 0.4 over white; the background is the canvas colour itself at 0.95;
// the stroke is 0.17, 0.26, 0.54 or 0.9 from black to white.
SRGBColor toolbarPanelColor(ToolbarPanelStyle style, ToolbarPanelContext context, CanvasColor canvasColor);

// Where the panel below a widget is drawn; the panel view sets it.
struct ToolbarPanelContextKey {
  using Value = ToolbarPanelContext;
  static Value defaultValue() { return ToolbarPanelContext::toolbar; }
};

// The five styles resolved in an environment (its panel context and canvas
// colour).
QColor ToolbarPanelPrimary(const StyleEnvironment& env);
QColor ToolbarPanelSecondary(const StyleEnvironment& env);
QColor ToolbarPanelAccent(const StyleEnvironment& env);
QColor ToolbarPanelBackground(const StyleEnvironment& env);
QColor ToolbarPanelStroke(const StyleEnvironment& env);

// The panel styling of a subtree: primary, secondary and tertiary levels
// from the primary, secondary and secondary styles; the tint from the accent.
void toolbarPanelStyling(QWidget* widget);

// The capsule the panel's elements sit in, in one row without spacing,
// 10 points in from both ends. At least 300 × 22; it prefers 600 wide.
class ToolbarPanelContainer : public QWidget {
 public:
  explicit ToolbarPanelContainer(QWidget* parent = nullptr);
  QHBoxLayout* row() const { return row_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QHBoxLayout* row_;
};

// The menus' chevron: "chevron.down" at 9 points, semibold.
QSizeF toolbarChevronSize();
void paintToolbarChevron(QPainter& painter, const QRectF& box, const QColor& color);
// The chevron of a control that lights it while hovered: a circle 3 points
// beyond the chevron in the secondary level at 0.4 behind it while hovered,
// the chevron in the primary level then and the secondary level otherwise.
void paintToolbarChevronIcon(QPainter& painter, const QRectF& chevronBox, const StyleEnvironment& env, bool isHover);

}  // namespace pelora
