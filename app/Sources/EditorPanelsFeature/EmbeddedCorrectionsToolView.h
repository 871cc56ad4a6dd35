// The maker-embedded source's rows: a caption naming the source, then the
// "Distortion Correction" and "Vignette Correction" switches, disabled while
// the chain down to the embedded control is off.
#pragma once

#include "EditorPanelsFeature/EmbeddedCorrectionsToolFeature.h"
#include "EditorPanelsFeature/ToolViewSupport.h"

namespace pelora {

class EmbeddedCorrectionsToolView final : public ToolView {
 public:
  explicit EmbeddedCorrectionsToolView(
      StoreView<EmbeddedCorrectionsToolFeature::State, EmbeddedCorrectionsToolFeature::Action> store,
      QWidget* parent = nullptr);
};

}  // namespace pelora
