// The slider of the editing panels' rows: a throttled resettable slider over
// a value binding, its cell from the slider colour scheme in effect, drawn
// at opacity 0.4 while disabled.
#pragma once

#include <QWidget>

#include "EditorControls/ControlBinding.h"
#include "EditorControls/ResettableSliderWidget.h"
#include "EditorControls/ResettableSliderRepresentableThrottled.h"

class QGraphicsOpacityEffect;

namespace pelora {

class ResettableSlider : public QWidget {
 public:
  static constexpr qreal disabledOpacity = 0.4;

  ResettableSlider(ControlBinding<double> value, double defaultValue, ClosedRange range, QWidget* parent = nullptr);

  // The opacity the slider is drawn with.
  qreal opacity() const;
  ResettableSliderRepresentableThrottled<ResettableSliderWidget>& throttled() const { return *throttled_; }
  // The cell-drawn slider inside; none until first shown.
  ResettableSliderWidget* slider() const { return throttled_->slider(); }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void applyOpacity();

  ResettableSliderRepresentableThrottled<ResettableSliderWidget>* throttled_;
  QGraphicsOpacityEffect* effect_ = nullptr;
};

}  // namespace pelora
