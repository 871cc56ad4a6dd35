// The compact display controls at the trailing end of the toolbar: the
// grid's column count, the zoom of the single-photo view and the surround
// colour. Each choice goes to a callback; the toolbar's feature decides what
// is stored, and the controls show whatever values they are given.
#pragma once

#include <QMenu>
#include <functional>

#include "CanvasColor/CanvasColor.h"
#include "PeloraStyles/Drawing.h"
#include "ProjectModel/Browsing/ViewSettings.h"
#include "SettingsModel/BrowsingSettings.h"

namespace pelora {

// A borderless control whose label opens its menu on a click anywhere on
// it. The menu is made afresh from the control's values when it opens.
class ToolbarMenuControl : public HoverButton {
 public:
  explicit ToolbarMenuControl(QWidget* parent = nullptr);
  // The menu as it would open now (for the control's own click and tests).
  QMenu* menu();

 protected:
  virtual void fillMenu(QMenu& menu) = 0;
  // The label's colour: the panel's primary while hovered, else secondary.
  QColor labelColour() const;

 private:
  QMenu* menu_ = nullptr;
};

// "Grid 4" and a chevron; its menu "Grid" lists "2 Across" … with the count
// shown checked (none when the count lies outside the range).
class GridPicker : public ToolbarMenuControl {
 public:
  explicit GridPicker(std::function<void(std::int64_t)> setColumns, QWidget* parent = nullptr);
  void setValues(std::int64_t columns, PhotoGridColumnRange range);
  QString labelText() const;
  QSize sizeHint() const override;

 protected:
  void fillMenu(QMenu& menu) override;
  void paintEvent(QPaintEvent*) override;

 private:
  std::function<void(std::int64_t)> setColumns_;
  std::int64_t columns_ = 4;
  PhotoGridColumnRange range_;
};

// The label of the zoom in force: "Small Inset", "1:1 Pixels", "Fill Window".
QString zoomLabel(const ZoomSettings& zoom);

// Flips between the inset and the pixel scale last chosen; leaves fill for
// the inset.
class ZoomToggle : public HoverButton {
 public:
  explicit ZoomToggle(std::function<void(ZoomSettings)> setZoom, QWidget* parent = nullptr);
  void setZoom(const ZoomSettings& zoom);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  std::function<void(ZoomSettings)> setZoom_;
  ZoomSettings zoom_;
};

// A chevron whose menu offers "Fill Window", the insets ("Fit to View") and
// the pixel scales ("Pixel Accurate"); choosing one also switches to its
// kind of zoom.
class ZoomPicker : public ToolbarMenuControl {
 public:
  explicit ZoomPicker(std::function<void(ZoomSettings)> setZoom, QWidget* parent = nullptr);
  void setZoom(const ZoomSettings& zoom);
  QSize sizeHint() const override;

 protected:
  void fillMenu(QMenu& menu) override;
  void paintEvent(QPaintEvent*) override;

 private:
  std::function<void(ZoomSettings)> setZoom_;
  ZoomSettings zoom_;
};

// The swatch's edge: the primary foreground at full opacity while hovered;
// else grey 0.8 over black and dark grey, 0.9 over middle grey, 0.4 over
// white, at half opacity.
QColor surroundSwatchEdge(CanvasColor color, bool isHover, const QColor& primary);

// A swatch of the surround and a chevron; its menu "Surround Color" lists
// the four colours.
class SurroundPicker : public ToolbarMenuControl {
 public:
  explicit SurroundPicker(std::function<void(CanvasColor)> setColor, QWidget* parent = nullptr);
  void setColor(CanvasColor color);
  QSize sizeHint() const override;

 protected:
  void fillMenu(QMenu& menu) override;
  void paintEvent(QPaintEvent*) override;

 private:
  std::function<void(CanvasColor)> setColor_;
  CanvasColor color_ = CanvasColor::middleGray;
};

// The row of controls: the grid picker (grid only), the zoom pair (develop
// and single), the surround picker (always), 15 points apart.
class ToolbarViewControls : public QWidget {
 public:
  struct Callbacks {
    std::function<void(CanvasColor)> setColor;
    std::function<void(ZoomSettings)> setZoom;
    std::function<void(std::int64_t)> setGridColumns;
  };
  explicit ToolbarViewControls(Callbacks callbacks, QWidget* parent = nullptr);
  void setValues(CanvasColor color, const ZoomSettings& zoom, std::int64_t gridColumns,
                 PhotoGridColumnRange gridColumnsRange, bool showsGridControls, bool showsZoomControls);

  GridPicker* gridPicker() const { return grid_; }
  ZoomToggle* zoomToggle() const { return zoomToggle_; }
  ZoomPicker* zoomPicker() const { return zoomPicker_; }
  SurroundPicker* surroundPicker() const { return surround_; }

 private:
  GridPicker* grid_;
  QWidget* zoomPair_;
  ZoomToggle* zoomToggle_;
  ZoomPicker* zoomPicker_;
  SurroundPicker* surround_;
};

}  // namespace pelora
