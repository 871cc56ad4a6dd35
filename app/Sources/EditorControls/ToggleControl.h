// The row of an on/off setting of the editing panels: a small checkbox the
// row draws itself, the setting's name and empty space, the whole row one
// click target. Its label behaves as every row's: with Alt held it shows
// whether the setting differs from its default, and a press then shows the
// default until release. A row whose edited value is switched off
// (`isEnabled` false) takes no clicks at all.
#pragma once

#include <QWidget>
#include <functional>

#include "EditorControls/ControlBinding.h"
#include "EditorControls/LabelControl.h"
#include "EditorControls/LabelVisibility.h"

namespace pelora {

class ToggleControl final : public QWidget {
 public:
  static constexpr int spacing = 6;
  static constexpr int verticalPadding = 2;
  static constexpr qreal fontSize = 11;
  static constexpr qreal disabledOpacity = 0.4;

  class Checkbox final : public QWidget {
   public:
    static constexpr int side = 13;
    static constexpr qreal radius = 2;
    static constexpr qreal symbolFontSize = 8;

    explicit Checkbox(bool isOn, QWidget* parent = nullptr);
    bool isOn() const { return isOn_; }
    void setOn(bool isOn);
    // The opacity it is drawn with: faded unless enabled here.
    qreal opacity() const { return isEnabled() ? 1.0 : disabledOpacity; }

   protected:
    void paintEvent(QPaintEvent* event) override;

   private:
    bool isOn_;
  };

  ToggleControl(ControlBinding<bool> currentValue, bool defaultValue, bool isEnabled,
                const std::function<QWidget*()>& label, const std::function<QWidget*()>& control = nullptr,
                QWidget* parent = nullptr);

  Checkbox* checkbox() const { return checkbox_; }
  QWidget* label() const { return label_; }
  // The caller's second view, kept but not drawn.
  QWidget* control() const { return control_; }
  LabelControlModifier<bool>* auditioning() const { return auditioning_; }
  HierarchicalLevel labelLevel() const { return emphasis_->level(); }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  ControlBinding<bool> currentValue_;
  Checkbox* checkbox_;
  QWidget* label_ = nullptr;
  QWidget* control_ = nullptr;
  ForegroundStyleModifier* emphasis_ = nullptr;
  LabelControlModifier<bool>* auditioning_;
  ObservationToken observation_;
  bool isPressed_ = false;
};

}  // namespace pelora
