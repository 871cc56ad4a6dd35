// The row of a multiple-choice setting of the editing panels: the setting's
// name on a small label line and, below it, a full-width face showing the
// current choice with an up-and-down chevron. A click on the face opens a
// menu of the choices, which the caller fills and whose choices write through
// the caller's own binding. The label behaves as every row's (Alt highlight
// and audition) and a double click on it writes the default.
#pragma once

#include <QWidget>
#include <functional>

#include "EditorControls/ControlBinding.h"
#include "EditorControls/LabelControl.h"
#include "EditorControls/LabelVisibility.h"

class QMenu;
class QVBoxLayout;

namespace pelora {

// The part of a picker row that does not depend on the value's type.
class PickerControlRow : public QWidget {
 public:
  static constexpr qreal fontSize = 11;
  static constexpr int darkSpacing = 3;
  static constexpr int lightSpacing = 4;

  // The button face: the selection text, elided at its end, and the chevron
  // at the trailing edge, on a rounded bar background.
  class Face final : public QWidget {
   public:
    static constexpr int minimumContentHeight = 16;
    static constexpr QMargins padding{8, 4, 5, 4};
    static constexpr qreal radius = 5;
    static constexpr qreal disabledChevronOpacity = 0.3;
    static constexpr qreal disabledBackgroundOpacity = 0.5;

    Face(QString selectionText, QMenu* menu, QWidget* parent = nullptr);
    const QString& selectionText() const { return selectionText_; }
    QMenu* menu() const { return menu_; }
    // Where the text and the chevron are drawn.
    QRectF textRect() const;
    QRectF chevronRect() const;
    // The text as drawn: elided to fit before the chevron.
    QString shownText() const;
    qreal chevronOpacity() const { return isEnabled() ? 1.0 : disabledChevronOpacity; }
    qreal backgroundOpacity() const { return isEnabled() ? 1.0 : disabledBackgroundOpacity; }
    HierarchicalLevel level() const { return emphasis_->level(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

   protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

   private:
    QString selectionText_;
    QMenu* menu_;
    ForegroundStyleModifier* emphasis_;
  };

  QWidget* labelLine() const { return labelLine_; }
  QWidget* label() const { return label_; }
  Face* face() const { return face_; }
  QMenu* menu() const { return face_->menu(); }
  HierarchicalLevel labelLevel() const { return labelEmphasis_->level(); }
  // The gap between the label line and the face under the editor scheme.
  int spacing() const;

  virtual void reset() = 0;

 protected:
  PickerControlRow(bool isEnabled, QString selectionText, const std::function<QWidget*()>& label,
                    const std::function<void(QMenu*)>& control, QWidget* parent);

  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void environmentChanged();

  QVBoxLayout* layout_;
  QWidget* labelLine_;
  QWidget* label_ = nullptr;
  Face* face_;
  ForegroundStyleModifier* labelEmphasis_;
};

template <class V>
class PickerControl final : public PickerControlRow {
 public:
  // `control` adds the choices to the menu, once, each writing through the
  // caller's binding and checked as the caller decides.
  PickerControl(ControlBinding<V> currentValue, V defaultValue, bool isEnabled, QString selectionText,
                const std::function<QWidget*()>& label, const std::function<void(QMenu*)>& control,
                QWidget* parent = nullptr)
      : PickerControlRow(isEnabled, std::move(selectionText), label, control, parent),
        currentValue_(std::move(currentValue)),
        defaultValue_(std::move(defaultValue)) {
    auditioning_ = new LabelControlModifier<V>(this->label(), currentValue_, defaultValue_);
  }

  LabelControlModifier<V>* auditioning() const { return auditioning_; }
  void reset() override { currentValue_.set(defaultValue_); }

 private:
  ControlBinding<V> currentValue_;
  V defaultValue_;
  LabelControlModifier<V>* auditioning_;
};

}  // namespace pelora
