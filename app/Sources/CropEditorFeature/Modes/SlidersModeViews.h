// The manual perspective mode's tool view: "Vertical" and "Horizontal" in the
// leading column, "Shear" and "Aspect" (with the desqueeze input and its menu
// of presets) in the trailing one, then the reset button. Every control shows
// the model's current value and sends its action on change.
#pragma once

#include <vector>

#include <QWidget>

#include "CropEditorFeature/Modes/SlidersModeFeature.h"
#include "FeatureStore/Store.h"

class QMenu;
class QToolButton;

namespace pelora {

class ChicletToolsBareButton;
class RangedSliderControl;
class FloatLabelInput;

using SlidersModeStore = StoreView<SlidersModeFeature::State, SlidersModeFeature::Action>;

// A preset as the menu shows it: two fraction digits in the user's locale.
QString desqueezePresetTitle(double preset);

class SlidersModeToolView : public QWidget {
 public:
  explicit SlidersModeToolView(SlidersModeStore store, QWidget* parent = nullptr);

  RangedSliderControl* vertical() const { return vertical_; }
  RangedSliderControl* horizontal() const { return horizontal_; }
  RangedSliderControl* shear() const { return shear_; }
  RangedSliderControl* aspect() const { return aspect_; }
  FloatLabelInput* desqueezeInput() const { return desqueezeInput_; }
  QMenu* desqueezeMenu() const { return menu_; }
  ChicletToolsBareButton* resetButton() const { return reset_; }

 private:
  SlidersModeStore store_;
  RangedSliderControl* vertical_;
  RangedSliderControl* horizontal_;
  RangedSliderControl* shear_;
  RangedSliderControl* aspect_;
  FloatLabelInput* desqueezeInput_;
  QMenu* menu_;
  ChicletToolsBareButton* reset_;
  std::vector<ObservationToken> tokens_;
};

}  // namespace pelora
