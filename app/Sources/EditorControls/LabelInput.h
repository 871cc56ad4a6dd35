// A slider's value as a label that can be typed into: a click turns the
// label into a text field (exactly the label's fraction digits, in the
// user's locale), Return or a click elsewhere commits, Escape cancels, and
// the up and down arrows step the value while editing (0.1; 0.5 with Shift;
// 0.010000000000000002, that is 0.1 × 0.1, with Alt; Shift wins), once per
// key press: a held key's repeats do nothing. Every commit is clamped into
// the range, and an empty field commits the default. The input is never
// narrower than the label of its default value, showing or editing.
#pragma once

#include <QWidget>
#include <cstddef>
#include <optional>

#include "EditorControls/ControlBinding.h"
#include "EditorControls/EditableNumberField.h"
#include "EditsModel/SettingInterfaces.h"

namespace pelora {

// How a slider's value is shown and typed.
struct SliderLabelInputFormat {
  enum class Kind { float_, kelvin };
  Kind kind = Kind::float_;
  int fractionLength = 0;  // float only

  static SliderLabelInputFormat floatFormat(int fractionLength) { return {Kind::float_, fractionLength}; }
  static SliderLabelInputFormat kelvin() { return {Kind::kelvin, 0}; }

  friend bool operator==(const SliderLabelInputFormat& a, const SliderLabelInputFormat& b) {
    return a.kind == b.kind && (a.kind == Kind::kelvin || a.fractionLength == b.fractionLength);
  }
};

// The step of one arrow press with these modifiers.
double labelInputStep(Qt::KeyboardModifiers modifiers);
// `x` (the default when none or not a number) clamped into `range`.
double clampedCommit(std::optional<double> x, double defaultValue, ClosedRange range);

// The float and kelvin inputs: one widget, told its kind.
class LabelInput : public QWidget {
 public:
  bool isEditing() const { return field_->isEditing(); }
  EditableNumberField* field() const { return field_; }
  // The hidden label of the default value that sizes the input.
  QWidget* sizingLabel() const { return sizing_; }
  const ControlBinding<double>& value() const { return value_; }

  // Writes `x` (the default when none), clamped into the range.
  void commit(std::optional<double> x);

 protected:
  LabelInput(ControlBinding<double> value, int fractionLength, bool isKelvin, Qt::Alignment alignment,
             double defaultValue, ClosedRange range, const QString& textFieldLabel, QWidget* parent);

  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;

  void setFractionLength(int fractionLength);

 private:
  QWidget* makeLabel(double value);
  void showValue(QWidget* label, double value);
  void updatePrompt();

  ControlBinding<double> value_;
  int fractionLength_;
  bool isKelvin_;
  Qt::Alignment alignment_;
  double defaultValue_;
  ClosedRange range_;
  QWidget* sizing_;
  EditableNumberField* field_ = nullptr;
  ObservationToken observation_;
};

class FloatLabelInput final : public LabelInput {
 public:
  FloatLabelInput(ControlBinding<double> value, int fractionLength, Qt::Alignment alignment, double defaultValue,
                  ClosedRange range, const QString& textFieldLabel = {}, QWidget* parent = nullptr)
      : LabelInput(std::move(value), fractionLength, false, alignment, defaultValue, range, textFieldLabel, parent) {}
  using LabelInput::setFractionLength;
};

class KelvinLabelInput final : public LabelInput {
 public:
  KelvinLabelInput(ControlBinding<double> value, Qt::Alignment alignment, double defaultValue, ClosedRange range,
                   const QString& textFieldLabel = {}, QWidget* parent = nullptr)
      : LabelInput(std::move(value), 0, true, alignment, defaultValue, range, textFieldLabel, parent) {}
};

// The input of a format: a float input with its digits or a kelvin input. A
// change between the two makes a new input, which starts showing.
class SliderLabelInput final : public QWidget {
 public:
  SliderLabelInput(ControlBinding<double> value, SliderLabelInputFormat format, Qt::Alignment alignment,
                   double defaultValue, ClosedRange range, const QString& textFieldLabel = {},
                   QWidget* parent = nullptr);

  const SliderLabelInputFormat& format() const { return format_; }
  void setFormat(SliderLabelInputFormat format);
  LabelInput* input() const { return input_; }

 private:
  void makeInput();

  ControlBinding<double> value_;
  SliderLabelInputFormat format_;
  Qt::Alignment alignment_;
  double defaultValue_;
  ClosedRange range_;
  QString textFieldLabel_;
  LabelInput* input_ = nullptr;
};

}  // namespace pelora

template <>
struct std::hash<pelora::SliderLabelInputFormat> {
  std::size_t operator()(const pelora::SliderLabelInputFormat& format) const noexcept {
    return format.kind == pelora::SliderLabelInputFormat::Kind::kelvin ? 1 : 2 + std::size_t(format.fractionLength);
  }
};
