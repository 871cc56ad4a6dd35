#include "EditorPanelsFeature/Editors/Formation2499EditorView.h"

#include "EditorControls/SliderColorScheme.h"
#include "EditorControls/SliderControl.h"
#include "EditorControls/ToolLayouts.h"
#include "EditorPanelsFeature/Controls/SliderControlView.h"
#include "EditorPanelsFeature/Controls/SliderRows.h"
#include "EditorPanelsFeature/ToolViewSupport.h"

namespace pelora {

namespace {

using Formation2499State = Formation2499EditorFeature::State;
using Using2499 = FormationUsing2499;

template <class Setting, class Case>
QWidget* textRow(const Formation2499EditorView::Store& store, typename Formation2499EditorFeature::template Slider<Setting>::State Formation2499State::*state,
                 typename Formation2499EditorFeature::template Slider<Setting>::Action Case::*action, const char* key) {
  return sliderRow<Setting>(store, state, action, SliderControlLabel::text(localizedLabel(key)));
}

// A titled section of three inline channel rows.
QWidget* hueSection(const char* title, std::vector<QWidget*> rows) {
  auto* box = new ControlsGroupBox(false, localizedLabel(title), rows);
  inlineSliderControlStyle(box, Qt::AlignLeading);
  return box;
}

std::vector<QWidget*> formation2499InputView(const Formation2499EditorView::Store& store) {
  return {
      new ControlsGroupBox({
          textRow<Using2499::Saturation>(store, &Formation2499State::saturation, &Formation2499EditorFeature::saturation::action, "Base Saturation"),
          textRow<Using2499::Attenuation::Red>(store, &Formation2499State::desaturationRed, &Formation2499EditorFeature::desaturationRed::action, "Desaturate Red"),
          textRow<Using2499::Attenuation::Green>(store, &Formation2499State::desaturationGreen, &Formation2499EditorFeature::desaturationGreen::action,
                                          "Desaturate Green"),
          textRow<Using2499::Attenuation::Blue>(store, &Formation2499State::desaturationBlue, &Formation2499EditorFeature::desaturationBlue::action,
                                         "Desaturate Blue"),
          textRow<Using2499::Density>(store, &Formation2499State::density, &Formation2499EditorFeature::density::action, "Density of Highest Saturation"),
      }),
      hueSection("Hue Shift",
                 {channelRow<Using2499::Base::Red>(store, &Formation2499State::baseHueRed, &Formation2499EditorFeature::baseHueRed::action, "R",
                                            EditorControls::redGradientColors()),
                  channelRow<Using2499::Base::Green>(store, &Formation2499State::baseHueGreen, &Formation2499EditorFeature::baseHueGreen::action, "G",
                                              EditorControls::greenGradientColors()),
                  channelRow<Using2499::Base::Blue>(store, &Formation2499State::baseHueBlue, &Formation2499EditorFeature::baseHueBlue::action, "B",
                                             EditorControls::blueGradientColors())}),
      hueSection("Specular Hue Shift",
                 {channelRow<Using2499::Highlights::Red>(store, &Formation2499State::specularHueRed, &Formation2499EditorFeature::specularHueRed::action, "R",
                                                  EditorControls::redGradientColors()),
                  channelRow<Using2499::Highlights::Green>(store, &Formation2499State::specularHueGreen, &Formation2499EditorFeature::specularHueGreen::action, "G",
                                                    EditorControls::greenGradientColors()),
                  channelRow<Using2499::Highlights::Blue>(store, &Formation2499State::specularHueBlue, &Formation2499EditorFeature::specularHueBlue::action, "B",
                                                   EditorControls::blueGradientColors())}),
  };
}

}  // namespace

Formation2499EditorView::Formation2499EditorView(Store store, QWidget* parent)
    : ToolEditorView(store, formation2499InputView(store), parent) {}

template class ToolEditorView<Formation2499EditorFeature>;
template class EditorHeaderEnabledToggle<Formation2499EditorFeature>;
template class EditorHeaderResetButton<Formation2499EditorFeature>;
template class EditorHeaderAuditioningLabel<Formation2499EditorFeature>;

}  // namespace pelora
