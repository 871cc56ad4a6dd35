// The canvas colour picker of the primary area: a compact control on a dark
// rounded background showing the surround as a swatch with its name, which
// opens a menu of the offered colours; and the stand-ins of the two view
// modifiers that paint the surround behind a view and give the view the
// colour scheme that suits it.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

#include "CanvasColor/CanvasColor.h"
#include "Concurrency/ObservationToken.h"
#include "DisplayControlsFeature/CanvasColorPickerFeature.h"
#include "FeatureStore/Store.h"
#include "PeloraStyles/Drawing.h"

class QMenu;

namespace pelora {

// A label (any content, then a down chevron) that opens a menu, on a dark
// rounded background. The label is gray100 while hovered, else gray90 when
// active and gray55 when not; `leading` and `primaryAction` are kept for the
// caller and change nothing here.
class ModuleHalf : public HoverButton {
 public:
  ModuleHalf(bool leading, bool isActive, std::function<void()> primaryAction, std::function<void(QMenu&)> options,
             QWidget* content, QWidget* parent = nullptr);
  bool isLeading() const { return leading_; }
  bool isActive() const { return isActive_; }
  QWidget* content() const { return content_; }
  QColor labelColour() const;
  // The menu as a click opens it, made afresh from `options`.
  QMenu* menu();
  QSize sizeHint() const override;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent*) override;

 private:
  bool leading_;
  bool isActive_;
  std::function<void()> primaryAction_;
  std::function<void(QMenu&)> options_;
  QWidget* content_;
  QMenu* menu_ = nullptr;
};

// The picker: a circle of the selected colour (at 0.8 for white) and its
// name; its menu lists `options`, the selected one checked (none when the
// selection is not offered). Choosing one calls `setSelection`.
class CanvasColorPicker : public QWidget {
 public:
  CanvasColorPicker(std::function<void(CanvasColor)> setSelection, QWidget* parent = nullptr, double radius = 3,
                    double inset = 4);
  void setValues(CanvasColor selection, std::vector<CanvasColor> options);
  CanvasColor selection() const { return selection_; }
  const std::vector<CanvasColor>& options() const { return options_; }
  double radius() const { return radius_; }
  double inset() const { return inset_; }
  ModuleHalf* module() const { return module_; }
  // The swatch's opacity: 0.8 for white, else 1.
  static qreal swatchOpacity(CanvasColor color);

 private:
  std::function<void(CanvasColor)> setSelection_;
  CanvasColor selection_ = CanvasColor::middleGray;
  std::vector<CanvasColor> options_;
  double radius_, inset_;
  QWidget* swatch_;
  ModuleHalf* module_;
};

using CanvasColorPickerStoreView = StoreView<CanvasColorPickerFeature::State, CanvasColorPickerFeature::Action>;

// The picker over the feature's store: it shows the state's colour and
// options; a choice sends `currentColorChanged`.
class CanvasColorPickerView : public QWidget {
 public:
  explicit CanvasColorPickerView(CanvasColorPickerStoreView store, QWidget* parent = nullptr);
  CanvasColorPicker* picker() const { return picker_; }

 private:
  CanvasColorPickerStoreView store_;
  CanvasColorPicker* picker_;
  ObservationToken observation_;
};

// Paints the current canvas colour behind `content` (its background).
class CanvasColorViewModifier : public QObject {
 public:
  CanvasColorViewModifier(CanvasColorPickerStoreView store, QWidget* content);

 private:
  ObservationToken observation_;
};

// Gives `content` the environment's canvas colour and the colour scheme of
// the current colour: dark for black and the greys, light for white.
class CanvasColorSchemeViewModifier : public QObject {
 public:
  CanvasColorSchemeViewModifier(CanvasColorPickerStoreView store, QWidget* content);

 private:
  ObservationToken observation_;
};

}  // namespace pelora
