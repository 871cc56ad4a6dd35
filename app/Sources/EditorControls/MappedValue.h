// Editing a stored value (the real value) on a scale of its own (the view
// value, always −1…1): the content reads and writes the real value through a
// pair of mapping functions, and a caller-owned mirror of the view value is
// kept equal to the mapped real value, so other views of the same row can
// show it too. Mapping functions must be pure and cheap: every read maps the
// real value anew, nothing is cached.
#pragma once

#include <QWidget>
#include <functional>

#include "EditorControls/ControlBinding.h"
#include "EditorControls/RangeMappedConfiguration.h"
#include "EditsModel/SettingInterfaces.h"

class QSlider;

namespace pelora {

class MappedValue final : public QWidget {
 public:
  struct Configuration {
    // The position on the view scale; reads and writes go through the mapping.
    ControlBinding<double> value;
    ClosedRange range;

    double get() const { return value.get(); }
    void set(double position) const { value.set(position); }
  };
  using Content = std::function<QWidget*(const Configuration&)>;

  static constexpr ClosedRange viewRange{-1, 1};

  MappedValue(ControlBinding<double> realValue, ControlBinding<double> viewValue, ValueMapping realToView,
              ValueMapping viewToReal, const Content& content, QWidget* parent = nullptr);

  QWidget* content() const { return content_; }
  const Configuration& configuration() const { return configuration_; }

 protected:
  bool event(QEvent* event) override;

 private:
  void updateViewValue();

  ControlBinding<double> realValue_;
  ControlBinding<double> viewValue_;
  ValueMapping realToView_;
  Configuration configuration_;
  QWidget* content_;
  ObservationToken observation_;
  bool hasBeenShown_ = false;
};

// A plain slider over the view scale of a mapped value. The label, when
// given, sits before the slider and names it for accessibility.
class MappedValueSlider final : public QWidget {
 public:
  // Positions of the platform slider across −1…1.
  static constexpr int steps = 20000;

  MappedValueSlider(ControlBinding<double> realValue, ControlBinding<double> viewValue, ValueMapping realToView,
                    ValueMapping viewToReal, const std::function<QWidget*()>& label,
                    std::function<void(bool)> onEditingChanged, QWidget* parent = nullptr);

  QSlider* slider() const { return slider_; }
  QWidget* label() const { return label_; }
  MappedValue* mappedValue() const { return mapped_; }

  static int position(double viewValue);
  static double viewValue(int position);

 private:
  MappedValue* mapped_;
  QSlider* slider_ = nullptr;
  QWidget* label_ = nullptr;
  ObservationToken observation_;
};

}  // namespace pelora
