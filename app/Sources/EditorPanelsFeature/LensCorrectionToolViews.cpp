#include "EditorControls/ToolLayouts.h"
#include "EditorPanelsFeature/Controls/ToggleControlView.h"
#include "EditorPanelsFeature/Localization.h"
#include "EditorPanelsFeature/DNGCorrectionsToolView.h"
#include "EditorPanelsFeature/EmbeddedCorrectionsToolView.h"

namespace pelora {

DNGCorrectionsToolView::DNGCorrectionsToolView(
    StoreView<DNGCorrectionsToolFeature::State, DNGCorrectionsToolFeature::Action> store, QWidget* parent)
    : ToolView(store, parent) {
  using F = DNGCorrectionsToolFeature;
  setContent(new ControlsStack({new ToggleControlView<Control<DNGCorrections::Stage2>>(
      store.scope(&F::State::stage2, &F::stage2::action), localizedLabelMaker("DNG Corrections"))}));
}

EmbeddedCorrectionsToolView::EmbeddedCorrectionsToolView(
    StoreView<EmbeddedCorrectionsToolFeature::State, EmbeddedCorrectionsToolFeature::Action> store, QWidget* parent)
    : ToolView(store, parent) {
  using F = EmbeddedCorrectionsToolFeature;
  setContent(new ControlsStack({
      makeCaptionRow(QIcon(), QString::fromStdString(localizedText("Manufacturer-embedded correction"))),
      new ToggleControlView<Control<EmbeddedCorrections::Distortion>>(
          store.scope(&F::State::distortion, &F::distortion::action), localizedLabelMaker("Distortion Correction")),
      new ToggleControlView<Control<EmbeddedCorrections::Vignette>>(
          store.scope(&F::State::vignette, &F::vignette::action), localizedLabelMaker("Vignette Correction")),
  }));
}

}  // namespace pelora
