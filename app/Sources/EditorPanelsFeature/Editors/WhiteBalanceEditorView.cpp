/*
 * Puts the temperature and tint sliders into one group and hands that group to the shared tool
 * editor view as its only content. Both sliders read and send through the same store.
 */
#include "EditorPanelsFeature/Editors/WhiteBalanceEditorView.h"

#include "EditorControls/SliderColorScheme.h"
#include "EditorControls/ToolLayouts.h"
#include "EditorPanelsFeature/Controls/SliderControlView.h"

namespace pelora {

// The header declares this instantiation extern, so the base class's code has to be defined here
// for other units to link.
template class ToolEditorView<WhiteBalanceEditorFeature>;

namespace {

// The group of the two sliders.
class ToolsView final : public QWidget {
 public:
  explicit ToolsView(StoreView<WhiteBalanceEditorFeature::State, WhiteBalanceEditorFeature::Action> store,
                     QWidget* parent = nullptr)
      : QWidget(parent) {
    using F = WhiteBalanceEditorFeature;
    // "Temp" and "Tint" are the same in every language.
    auto* temperature = sliderView<Control<WhiteBalance::Temperature>>(
        store, &F::State::temperature, &F::temperature::action, SliderControlLabel::string("Temp"));
    sliderColorScheme(temperature, EditorControls::temperatureGradientColors());
    auto* tint = sliderView<Control<WhiteBalance::Tint>>(store, &F::State::tint, &F::tint::action,
                                                         SliderControlLabel::string("Tint"));
    sliderColorScheme(tint, EditorControls::tintGradientColors());
    auto* group = new ControlsGroupBox({temperature, tint});
    // Set once on the group, not on each slider, unlike the gradients, which differ between the
    // two.
    inlineSliderControlStyle(group, Qt::AlignTrailing);
    detail::fillWith(this, group);
  }
};

}  // namespace

// ToolsView is built before the base constructor runs, which works because it needs only the store
// and no member of this class.
WhiteBalanceEditorView::WhiteBalanceEditorView(StoreView<State, Action> store, QWidget* parent)
    : ToolEditorView(store, {new ToolsView(store)}, parent) {}

template class EditorHeaderEnabledToggle<WhiteBalanceEditorFeature>;
template class EditorHeaderResetButton<WhiteBalanceEditorFeature>;
template class EditorHeaderAuditioningLabel<WhiteBalanceEditorFeature>;

}  // namespace pelora
