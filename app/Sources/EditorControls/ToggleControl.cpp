/*
 * Lays out a checkbox, an optional label and free space as one row, and turns a left click on it
 * into a write through the bound value. The click does not touch the checkbox: the new value goes
 * to the binding, and the observation set up in the constructor brings the checkbox in line. Press
 * and release share one flag, so a toggle needs both.
 */
#include "EditorControls/ToggleControl.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>

#include "PeloraStyles/Drawing.h"
#include "PeloraStyles/Palette.h"
#include "PeloraStyles/StyleEnvironment.h"

namespace pelora {

ToggleControl::Checkbox::Checkbox(bool isOn, QWidget* parent) : QWidget(parent), isOn_(isOn) {
  setFixedSize(side, side);
}

void ToggleControl::Checkbox::setOn(bool isOn) {
  if (isOn == isOn_) return;
  isOn_ = isOn;
  update();
}

void ToggleControl::Checkbox::paintEvent(QPaintEvent*) {
  const StyleEnvironment environment = styleEnvironment(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Disabling the row disables this child too, so the fade needs no state of its own.
  painter.setOpacity(opacity());
  const QRectF box(0, 0, side, side);
  if (isOn_) {
    painter.fillPath(continuousRoundedRect(box, radius), PrimaryBright(environment));
    const QSizeF mark = symbolSize(systemFont(symbolFontSize, QFont::Black));
    paintSymbol(painter, Symbol::checkmark, QRectF(box.center() - QPointF(mark.width(), mark.height()) / 2, mark),
                Qt::black, QFont::Black);
  } else {
    strokeInside(painter, box, radius, 1, environment.foreground(HierarchicalLevel::secondary));
  }
}

ToggleControl::ToggleControl(ControlBinding<bool> currentValue, bool defaultValue, bool isEnabled,
                             const std::function<QWidget*()>& label, const std::function<QWidget*()>& control,
                             QWidget* parent)
    : QWidget(parent), currentValue_(std::move(currentValue)) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, verticalPadding, 0, verticalPadding);
  layout->setSpacing(spacing);
  layout->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
  checkbox_ = new Checkbox(currentValue_.get());
  layout->addWidget(checkbox_, 0, Qt::AlignVCenter);
  if (label) label_ = label();
  if (label_) {
    label_->setFont(systemFont(fontSize, QFont::Light));
    label_->setAttribute(Qt::WA_MacSmallSize);
    emphasis_ = new ForegroundStyleModifier(label_, isEnabled);
    layout->addWidget(label_, 0, Qt::AlignVCenter);
  } else {
    // An empty label function and one that returns null both end here; the row itself then carries
    // the emphasis, so labelLevel() still has a modifier to ask.
    emphasis_ = new ForegroundStyleModifier(this, isEnabled);
  }
  layout->addStretch(1);
  if (control) control_ = control();
  if (control_) {
    // Left out of the layout, so it takes no room; as its parent, the row deletes it.
    control_->setParent(this);
    control_->hide();
  }
  // A switched-off value takes no clicks, presses included: the whole row is
  // disabled, not only its inner part.
  setEnabled(isEnabled);
  observation_ = currentValue_.observeChanges([this] { checkbox_->setOn(currentValue_.get()); });
  auditioning_ = new LabelControlModifier<bool>(this, currentValue_, defaultValue);
}

void ToggleControl::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  isPressed_ = true;
  event->accept();
}

void ToggleControl::mouseReleaseEvent(QMouseEvent* event) {
  // A left release clears the flag even outside the row, so one press leads to one toggle at most.
  // Another button's release returns before the exchange and leaves a pending left press intact.
  if (event->button() != Qt::LeftButton || !std::exchange(isPressed_, false)) return QWidget::mouseReleaseEvent(event);
  event->accept();
  // An Alt-click belongs to the label's audition.
  if (!rect().contains(event->position().toPoint()) || isAuditioningOptionKeyPressed(this)) return;
  currentValue_.set(!currentValue_.get());
}

}  // namespace pelora
