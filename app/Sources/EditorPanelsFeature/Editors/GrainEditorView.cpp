/*
 * Lays out the grain editor's rows in three groups and ties each slider to its own control in the
 * feature's store. Two small widgets handle auto-soften, one fading the Softness row and the other
 * showing the switch. They never call each other: both observe the same stored flag, so a click
 * travels as an action through the reducer and comes back to both as state.
 */
#include "EditorPanelsFeature/Editors/GrainEditorView.h"

#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QVBoxLayout>

#include "EditorControls/SliderColorScheme.h"
#include "EditorControls/SliderControl.h"
#include "EditorControls/ToggleControl.h"
#include "EditorControls/ToolLayouts.h"
#include "EditorPanelsFeature/Controls/SliderControlView.h"
#include "EditorPanelsFeature/Controls/SliderRows.h"
#include "EditorPanelsFeature/Localization.h"
#include "EditorPanelsFeature/ToolViewSupport.h"

namespace pelora {

namespace {

using GrainState = GrainEditorFeature::State;

constexpr qreal kAutoSoftenedOpacity = 0.3;

// The Softness row in dots, faded while auto-soften sets it; it stays
// usable, and moving it takes over from auto-soften.
class SoftnessRow final : public QWidget {
 public:
  // Moving this slider makes the reducer clear the auto-soften flag, and the observation then
  // brings the opacity from 0.3 back to 1.0. Only the look changes; the row is never disabled
  // here.
  explicit SoftnessRow(const GrainEditorView::Store& store) {
    using F = GrainEditorFeature;
    setObjectName("softnessRow");
    auto* row = sliderRow<Grain::PreGrainBlur>(store, &GrainState::preGrainBlur, &F::preGrainBlur::action, "Softness");
    sliderColorScheme(row, SliderColorScheme::dot());
    auto* opacity = new QGraphicsOpacityEffect(this);
    // The widget takes ownership of the effect, so the raw pointer captured below stays valid as
    // long as the row keeps this effect.
    setGraphicsEffect(opacity);
    detail::fillWith(this, row);
    dimming_ = store.observe([](const GrainState& s) { return s.isAutoSoftenOn(); },
                             [opacity](bool on) { opacity->setOpacity(on ? kAutoSoftenedOpacity : 1.0); });
  }

 private:
  ObservationToken dimming_;
};

// The "Auto-Soften" switch: reads the stored flag and sends each change as
// `autoSoftenValueChanged`, never writing the control itself. Disabled while
// the setting's own flag is off; its label auditions the switch.
class AutoSoftenToggle final : public QWidget {
 public:
  explicit AutoSoftenToggle(const GrainEditorView::Store& store) {
    setObjectName("autoSoftenToggle");
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    // Reads and writes take different paths: the value comes from the state, and a change becomes
    // an action, so the reducer can adjust the softness in the same step.
    auto binding = ControlBinding<bool>::store(
        store, [](const GrainState& s) { return s.isAutoSoftenOn(); },
        [](bool value) { return GrainEditorFeature::Action(GrainEditorFeature::autoSoftenValueChanged{value}); });
    // The enabled flag is a constructor argument of the toggle, so a change of it builds a new
    // toggle instead of updating the old one. The binding is captured by value, which wires each
    // replacement alike. On the first call `row_` is null and there is nothing to remove.
    enabled_ = store.observe([](const GrainState& s) { return s.isAutoSoftenEnabled(); }, [this, binding](bool enabled) {
      auto* next = new ToggleControl(binding, Grain::AutoSoften::defaultIsOn, enabled,
                                     localizedLabelMaker("Auto-Soften"));
      if (row_) {
        // The old row may be the one whose click is being handled.
        row_->hide();
        // Removing the old row from the layout leaves it a child of this widget, so it must also
        // be hidden and deleted.
        layout_->removeWidget(row_);
        row_->deleteLater();
      }
      row_ = next;
      layout_->addWidget(next);
    });
  }
  ToggleControl* toggle() const { return row_; }

 private:
  QVBoxLayout* layout_;
  // Becomes null by itself if the toggle is destroyed, so `toggle()` does not return a dangling
  // pointer.
  QPointer<ToggleControl> row_;
  ObservationToken enabled_;
};

// Returns the groups in display order, without parents. The channel rows sit in their own stack so
// that the inline style applies to them and not to the "Grain Color" row above.
std::vector<QWidget*> grainToolsView(const GrainEditorView::Store& store) {
  using F = GrainEditorFeature;
  using S = GrainState;
  return {
      inlineStyle(new ControlsGroupBox({
          sliderRow<Grain::Size>(store, &S::size, &F::size::action, "Size"),
          new SoftnessRow(store),
          new AutoSoftenToggle(store),
      })),
      inlineStyle(new ControlsGroupBox(
          false, localizedLabel("Blend"),
          {sliderRow<Grain::Gains::Base>(store, &S::blendOverall, &F::blendOverall::action, "Overall"),
           sliderRow<Grain::TonalBias>(store, &S::blendTonalBias, &F::blendTonalBias::action, "Tonal Bias")})),
      new ControlsGroupBox(
          false, localizedLabel("Texture"),
          {sliderRow<Grain::ColorGrain>(store, &S::colorGrain, &F::colorGrain::action,
                                        SliderControlLabel::text(localizedLabel("Grain Color"))),
           new ControlSpacer,
           inlineStyle(new ControlsStack({
               channelRow<Grain::Gains::Red>(store, &S::strengthRed, &F::strengthRed::action, "R",
                                             EditorControls::redGradientColors()),
               channelRow<Grain::Gains::Green>(store, &S::strengthGreen, &F::strengthGreen::action, "G",
                                               EditorControls::greenGradientColors()),
               channelRow<Grain::Gains::Blue>(store, &S::strengthBlue, &F::strengthBlue::action, "B",
                                              EditorControls::blueGradientColors()),
           }))}),
  };
}

}  // namespace

GrainEditorView::GrainEditorView(Store store, QWidget* parent) : ToolEditorView(store, grainToolsView(store), parent) {}

// Instantiates the shared editor templates for this feature in this unit.
template class ToolEditorView<GrainEditorFeature>;
template class EditorHeaderEnabledToggle<GrainEditorFeature>;
template class EditorHeaderResetButton<GrainEditorFeature>;
template class EditorHeaderAuditioningLabel<GrainEditorFeature>;

}  // namespace pelora
