// The chiclet tool containers editors float over the canvas: the container
// pill with its shadow, the light or dark box, the toolbar strip of 32×30
// cells and the mode box. Callers add their controls to them.
#pragma once

#include <QWidget>
#include <functional>

#include "PeloraStyles/ChicletButtons.h"

class QHBoxLayout;

namespace pelora {

// A row container: controls are added to its horizontal layout, centred.
class ChicletRow : public QWidget {
 public:
  void addWidget(QWidget* widget);
  QHBoxLayout* row() const { return row_; }

 protected:
  ChicletRow(qreal spacing, QMargins margins, QWidget* parent);

 private:
  QHBoxLayout* row_;
};

// The floating pill of a tool group: 5 apart and 5 in from the edges, at
// least 40 high, on a radius-6 plate: gray90 with a 1-px black 8 % inner
// border on a white canvas, gray85 otherwise. Its content reads the light
// system and editor schemes; plate and content cast one shadow (black 10 %,
// blur 5, 5 down).
class ChicletToolsContainer : public ChicletRow {
 public:
  explicit ChicletToolsContainer(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;
};

struct ChicletToolsBoxStyle {
  enum class Kind { light, dark } kind = Kind::dark;
  bool bordered = false;  // light only: an outline in gray74

  static ChicletToolsBoxStyle light(bool bordered) { return {Kind::light, bordered}; }
  static ChicletToolsBoxStyle dark() { return {Kind::dark, false}; }
  bool operator==(const ChicletToolsBoxStyle&) const = default;
};

// A row of controls `spacing` apart, `inset` in from the sides and 2 from top
// and bottom, at least 30 high, in 12-px text. Dark: a gray13 plate, gray100
// and gray67 levels, the dark scheme. Light: no plate (an outline when
// bordered), gray08 and gray85 levels, the light scheme.
class ChicletToolsBox : public ChicletRow {
 public:
  ChicletToolsBox(ChicletToolsBoxStyle style, qreal inset, qreal spacing, QWidget* parent = nullptr);
  ChicletToolsBoxStyle style() const { return style_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  ChicletToolsBoxStyle style_;
};

// A dark strip of toolbar cells, edge to edge, 2 in from the sides, at least
// 30 high, on gray13 rounded to radius 6.
class ChicletToolbar : public ChicletRow {
 public:
  // A 32×30 cell: the label in 12-px semibold, gray85 (gray100 hovered),
  // scaled to 0.9 on the press spring; 0.4 as a whole when disabled.
  class ToolbarButton : public HoverButton {
   public:
    ToolbarButton(std::function<void()> action, ChicletLabel label, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {32, 30}; }
    qreal pressScale() const { return 1 - 0.1 * spring_.value(); }

   protected:
    void paintEvent(QPaintEvent*) override;

   private:
    ChicletLabel label_;
    PressSpring spring_;
  };

  explicit ChicletToolbar(QWidget* parent = nullptr);
  ToolbarButton* addButton(ChicletLabel label, std::function<void()> action);

 protected:
  void paintEvent(QPaintEvent*) override;
};

// A segmented row of mode buttons, edge to edge, 2 in from the sides, exactly
// 28 high, filled with the canvas colour (radius 4); its symbols take the
// canvas foreground levels.
class ChicletToolsModeBox : public ChicletRow {
 public:
  explicit ChicletToolsModeBox(QWidget* parent = nullptr);
  ChicletToolsModeButton* addButton(bool isActive, ChicletLabel label, std::function<void()> action);

 protected:
  void paintEvent(QPaintEvent*) override;
};

}  // namespace pelora
