/*
 * Lays out the 2499 formation editor as three groups of slider rows and passes them to the base
 * view. Rows in the first group carry a text label, while the two hue groups share a helper that
 * adds the title and the inline style. The rows reach the formation through the store, by a
 * pointer to a state field and a pointer to the matching action's payload.
 */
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

// Setting appears only inside nested types, so the caller has to name it, while Case is deduced
// from the action pointer. Both pointers must fit the slider of that Setting: pairing
// Attenuation::Red with the field or action of Green does not compile.
template <class Setting, class Case>
QWidget* textRow(const Formation2499EditorView::Store& store,
                 typename Formation2499EditorFeature::template Slider<Setting>::State Formation2499State::*state,
                 typename Formation2499EditorFeature::template Slider<Setting>::Action Case::*action, const char* key) {
  return sliderRow<Setting>(store, state, action, SliderControlLabel::text(localizedLabel(key)));
}

// A titled section of three inline channel rows.
QWidget* hueSection(const char* title, std::vector<QWidget*> rows) {
  auto* box = new ControlsGroupBox(false, localizedLabel(title), rows);
  // The style is given to the finished box, not to single rows, so the rows have to be in it by
  // then.
  inlineSliderControlStyle(box, Qt::AlignLeading);
  return box;
}

std::vector<QWidget*> formation2499InputView(const Formation2499EditorView::Store& store) {
  using F = Formation2499EditorFeature;
  using S = Formation2499State;
  using Attenuation = Using2499::Attenuation;
  using Base = Using2499::Base;
  using Highlights = Using2499::Highlights;
  // The labels "R", "G" and "B" occur twice, and only the setting and the pointers tell the rows
  // apart. "R" under "Hue Shift" edits using2499.base.red through baseHueRed; "R" under "Specular
  // Hue Shift" edits using2499.highlights.red through specularHueRed. The compiler cannot catch a
  // wrong label or gradient, so check those by eye when changing a row.
  return {
      new ControlsGroupBox({
          textRow<Using2499::Saturation>(store, &S::saturation, &F::saturation::action, "Base Saturation"),
          textRow<Attenuation::Red>(store, &S::desaturationRed, &F::desaturationRed::action, "Desaturate Red"),
          textRow<Attenuation::Green>(store, &S::desaturationGreen, &F::desaturationGreen::action, "Desaturate Green"),
          textRow<Attenuation::Blue>(store, &S::desaturationBlue, &F::desaturationBlue::action, "Desaturate Blue"),
          textRow<Using2499::Density>(store, &S::density, &F::density::action, "Density of Highest Saturation"),
      }),
      hueSection("Hue Shift",
                 {channelRow<Base::Red>(store, &S::baseHueRed, &F::baseHueRed::action, "R",
                                        EditorControls::redGradientColors()),
                  channelRow<Base::Green>(store, &S::baseHueGreen, &F::baseHueGreen::action, "G",
                                          EditorControls::greenGradientColors()),
                  channelRow<Base::Blue>(store, &S::baseHueBlue, &F::baseHueBlue::action, "B",
                                         EditorControls::blueGradientColors())}),
      hueSection("Specular Hue Shift",
                 {channelRow<Highlights::Red>(store, &S::specularHueRed, &F::specularHueRed::action, "R",
                                              EditorControls::redGradientColors()),
                  channelRow<Highlights::Green>(store, &S::specularHueGreen, &F::specularHueGreen::action, "G",
                                                EditorControls::greenGradientColors()),
                  channelRow<Highlights::Blue>(store, &S::specularHueBlue, &F::specularHueBlue::action, "B",
                                               EditorControls::blueGradientColors())}),
  };
}

}  // namespace

// The store is needed twice in this argument list, and the order in which the arguments are
// evaluated is not fixed, so it is copied and must not be moved into the base.
Formation2499EditorView::Formation2499EditorView(Store store, QWidget* parent)
    : ToolEditorView(store, formation2499InputView(store), parent) {}

// The first line compiles the base class of this view, the other three its header pieces. They
// pair with the extern template lines in the header, so the two lists have to change together.
template class ToolEditorView<Formation2499EditorFeature>;
template class EditorHeaderEnabledToggle<Formation2499EditorFeature>;
template class EditorHeaderResetButton<Formation2499EditorFeature>;
template class EditorHeaderAuditioningLabel<Formation2499EditorFeature>;

}  // namespace pelora
