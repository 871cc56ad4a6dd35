/*
 * Shows a bound number as a label that turns into a text field. Submitted text and arrow steps
 * both end in commit(), which writes only to the binding; the display follows through the
 * binding's observation, as it does for changes made elsewhere. An event filter catches clicks on
 * the label and arrow keys in the text field. The outer widget holds one input at a time and makes
 * a new one when the format changes kind.
 */
#include "EditorControls/LabelInput.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <algorithm>
#include <cmath>

#include "EditorControls/Labels.h"
#include "EditorControls/NumberFormat.h"

namespace pelora {

double labelInputStep(Qt::KeyboardModifiers modifiers) {
  if (modifiers.testFlag(Qt::ShiftModifier)) return 0.5;
  if (modifiers.testFlag(Qt::AltModifier)) return 0.1 * 0.1;
  return 0.1;
}

// The default is clamped too, so one outside the range still commits a bound. With a range of 0 to
// 1, 1.05 gives 1.
double clampedCommit(std::optional<double> x, double defaultValue, ClosedRange range) {
  // Not a number (an arrow step on a value that is none) has no place in
  // the range: it commits as an empty field does.
  const double value = x && !std::isnan(*x) ? *x : defaultValue;
  // Both comparisons are false for NaN, so it would come out unclamped had it not been replaced
  // above.
  if (value < range.lowerBound) return range.lowerBound;
  if (value > range.upperBound) return range.upperBound;
  return value;
}

LabelInput::LabelInput(ControlBinding<double> value, int fractionLength, bool isKelvin, Qt::Alignment alignment,
                       double defaultValue, ClosedRange range, const QString& textFieldLabel, QWidget* parent)
    : QWidget(parent),
      value_(std::move(value)),
      fractionLength_(isKelvin ? 0 : std::max(fractionLength, 0)),
      isKelvin_(isKelvin),
      alignment_(alignment),
      defaultValue_(defaultValue),
      range_(range) {
  auto* layout = new QGridLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The default's label takes its space without being drawn.
  sizing_ = makeLabel(defaultValue_);
  // A layout gives a hidden widget no room unless its size policy retains its size.
  QSizePolicy retained = sizing_->sizePolicy();
  retained.setRetainSizeWhenHidden(true);
  sizing_->setSizePolicy(retained);
  sizing_->hide();
  layout->addWidget(sizing_, 0, 0, alignment_);

  QWidget* label = makeLabel(value_.get());
  label->installEventFilter(this);
  field_ = new EditableNumberField(value_.get(), fractionLength_,
                                   {label, [this, label](double v) { showValue(label, v); }}, this);
  field_->setTextFieldLabel(textFieldLabel);
  field_->setOnSubmit([this](std::optional<double> x) { commit(x); });
  field_->textField()->installEventFilter(this);
  // Both widgets share cell 0,0, which is sized for the larger of the two: a default of 100 keeps
  // its width while 5 shows.
  layout->addWidget(field_, 0, 0);
  updatePrompt();
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

  observation_ = value_.observeChanges([this] { field_->setValue(value_.get()); });
}

QWidget* LabelInput::makeLabel(double value) {
  if (isKelvin_) return new KelvinLabel(value, alignment_, this);
  return new FloatLabel(value, fractionLength_, alignment_, this);
}

// Relies on `label` coming from makeLabel(), whose two types are both number labels.
void LabelInput::showValue(QWidget* label, double value) { static_cast<NumberLabel*>(label)->setValue(value); }

void LabelInput::setFractionLength(int fractionLength) {
  if (isKelvin_ || fractionLength == fractionLength_) return;
  fractionLength_ = std::max(fractionLength, 0);
  // The casts hold because a kelvin input has returned above, so makeLabel() made both labels as
  // FloatLabel.
  static_cast<FloatLabel*>(sizing_)->setFractionLength(fractionLength_);
  static_cast<FloatLabel*>(field_->content())->setFractionLength(fractionLength_);
  field_->setFractionLength(fractionLength_);
  updatePrompt();
}

void LabelInput::updatePrompt() { field_->setPrompt(formatNumber(defaultValue_, fractionLength_)); }

void LabelInput::commit(std::optional<double> x) {
  // Written even when unchanged: the caller may count on hearing it.
  value_.set(clampedCommit(x, defaultValue_, range_));
}

void LabelInput::changeEvent(QEvent* event) {
  // The prompt is a string already formatted, so a new locale needs it built again.
  if (event->type() == QEvent::LocaleChange) updatePrompt();
  QWidget::changeEvent(event);
}

bool LabelInput::eventFilter(QObject* watched, QEvent* event) {
  // The label is watched from before the field around it is made.
  if (!field_) return QWidget::eventFilter(watched, event);
  // The type is tested before the cast, which is valid for mouse events only. Editing starts on
  // the release, and that event goes no further.
  if (watched == field_->content() && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && isEnabled()) {
    field_->setEditing(true);
    return true;
  }
  if (watched == field_->textField() && event->type() == QEvent::KeyPress && field_->isEditing()) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
      // A held arrow steps once: its repeats are swallowed, so they neither
      // step nor move on to the panel around.
      if (!key->isAutoRepeat()) {
        const double step = labelInputStep(key->modifiers());
        // Steps from the bound value, not from text typed but not submitted: with 3 bound and 7
        // typed, a plain Up commits 3.1 if the range allows it.
        commit(value_.get() + (key->key() == Qt::Key_Up ? step : -step));
      }
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

SliderLabelInput::SliderLabelInput(ControlBinding<double> value, SliderLabelInputFormat format,
                                   Qt::Alignment alignment, double defaultValue, ClosedRange range,
                                   const QString& textFieldLabel, QWidget* parent)
    : QWidget(parent),
      value_(std::move(value)),
      format_(format),
      alignment_(alignment),
      defaultValue_(defaultValue),
      range_(range),
      textFieldLabel_(textFieldLabel) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  makeInput();
}

void SliderLabelInput::setFormat(SliderLabelInputFormat format) {
  if (format == format_) return;
  const bool sameKind = format.kind == format_.kind;
  format_ = format;
  if (sameKind) {
    // Unequal formats of one kind are always float, since two kelvin formats compare equal
    // whatever their digits. So the cast holds, and going from 0 to 2 digits keeps the same input
    // object.
    static_cast<FloatLabelInput*>(input_)->setFractionLength(format_.fractionLength);
    return;
  }
  makeInput();
}

void SliderLabelInput::makeInput() {
  LabelInput* old = input_;
  // Each input gets a copy of `value_`, not the moved binding, since a later change of kind needs
  // it again.
  if (format_.kind == SliderLabelInputFormat::Kind::kelvin)
    input_ = new KelvinLabelInput(value_, alignment_, defaultValue_, range_, textFieldLabel_, this);
  else
    input_ = new FloatLabelInput(value_, format_.fractionLength, alignment_, defaultValue_, range_, textFieldLabel_,
                                 this);
  layout()->addWidget(input_);
  if (old) {
    // The old input goes without committing what it held.
    old->field()->setEditing(false);
    delete old;
  }
}

}  // namespace pelora
