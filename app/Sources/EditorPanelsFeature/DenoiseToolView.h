// The "Denoise" group: "Strength", "Achromatic Contribution" and "Chromatic
// Contribution" sliders, the whole group disabled while the denoise chain
// is off.
#pragma once

#include "EditorPanelsFeature/DenoiseToolFeature.h"
#include "EditorPanelsFeature/ToolViewSupport.h"

namespace pelora {

class ControlsGroupBox;

class DenoiseToolView final : public ToolView {
 public:
  explicit DenoiseToolView(StoreView<DenoiseToolFeature::State, DenoiseToolFeature::Action> store,
                           QWidget* parent = nullptr);
  ControlsGroupBox* group() const;
};

}  // namespace pelora
