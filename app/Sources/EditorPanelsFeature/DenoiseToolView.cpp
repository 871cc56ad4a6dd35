#include "EditorPanelsFeature/DenoiseToolView.h"

#include "EditorControls/ToolLayouts.h"
#include "EditorPanelsFeature/Controls/SliderControlView.h"

namespace pelora {

DenoiseToolView::DenoiseToolView(StoreView<DenoiseToolFeature::State, DenoiseToolFeature::Action> store,
                                 QWidget* parent)
    : ToolView(store, parent) {
  using F = DenoiseToolFeature;
  using S = F::State;
  auto sliderLabel = [](const char* key) { return SliderControlLabel::text(localizedLabel(key)); };
  setContent(new ControlsGroupBox(
      false, localizedLabel("Denoise"),
      {
          new SliderControlView<Control<Denoise::BlurRadius>>(store.scope(&S::blurRadius, &F::blurRadius::action),
                                                              sliderLabel("Strength")),
          new SliderControlView<Control<Denoise::LumContribution>>(
              store.scope(&S::lumContribution, &F::lumContribution::action), sliderLabel("Achromatic Contribution")),
          new SliderControlView<Control<Denoise::ChromContribution>>(
              store.scope(&S::chromContribution, &F::chromContribution::action), sliderLabel("Chromatic Contribution")),
      }));
}

ControlsGroupBox* DenoiseToolView::group() const { return static_cast<ControlsGroupBox*>(content()); }

}  // namespace pelora
