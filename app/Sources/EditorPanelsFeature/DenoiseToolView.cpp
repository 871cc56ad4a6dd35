/*
 * Lays out the denoise group as one box of three sliders, each bound to its own field of the state
 * and its own action case. The box becomes the view's content, and group() hands that same box
 * back.
 */
#include "EditorPanelsFeature/DenoiseToolView.h"

#include "EditorControls/ToolLayouts.h"
#include "EditorPanelsFeature/Controls/SliderControlView.h"

namespace pelora {

DenoiseToolView::DenoiseToolView(StoreView<DenoiseToolFeature::State, DenoiseToolFeature::Action> store,
                                 QWidget* parent)
    : ToolView(store, parent) {
  using F = DenoiseToolFeature;
  using S = F::State;
  // Translates the key first and builds the slider's label text from the translation.
  auto sliderLabel = [](const char* key) { return SliderControlLabel::text(localizedLabel(key)); };
  setContent(new ControlsGroupBox(
      false, localizedLabel("Denoise"),
      {
          sliderView<Control<Denoise::BlurRadius>>(store, &S::blurRadius, &F::blurRadius::action,
                                                   sliderLabel("Strength")),
          sliderView<Control<Denoise::LumContribution>>(
              store, &S::lumContribution, &F::lumContribution::action, sliderLabel("Achromatic Contribution")),
          sliderView<Control<Denoise::ChromContribution>>(
              store, &S::chromContribution, &F::chromContribution::action, sliderLabel("Chromatic Contribution")),
      }));
}

// The cast is unchecked and holds only because the constructor sets a ControlsGroupBox as the
// content. Setting another kind of widget there makes this undefined behaviour.
ControlsGroupBox* DenoiseToolView::group() const { return static_cast<ControlsGroupBox*>(content()); }

}  // namespace pelora
