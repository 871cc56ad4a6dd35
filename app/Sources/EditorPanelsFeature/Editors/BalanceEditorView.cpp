/*
 * Builds the balance sliders and the preset menu over the editor's store. A slider reads its one
 * number from the state and writes by sending the whole balance back, so the shared values change
 * only in the reducer. Two observations keep the widgets in step with the state: one enables or
 * disables the slider stack, the other builds or removes the menu button as the context becomes
 * kelvin or stops being so.
 */
#include "EditorPanelsFeature/Editors/BalanceEditorView.h"

#include <QMenu>
#include <QToolButton>

#include "EditorControls/SliderColorScheme.h"
#include "EditorControls/SliderControl.h"
#include "EditorControls/ToolLayouts.h"
#include "EditorPanelsFeature/BalanceSlider.h"
#include "EditorPanelsFeature/Localization.h"

namespace pelora {

namespace {

// Returns a reference into `values`, so that the caller can assign through it; it is valid only as
// long as that object.
double& numberOf(BalanceValues& values, BalanceID id) {
  switch (id) {
    case BalanceID::contrast: return values.contrast.value;
    case BalanceID::exposure: return values.exposure.value;
    case BalanceID::highlights: return values.highlights.value;
    case BalanceID::saturation: return values.saturation.value;
    case BalanceID::shadows: return values.shadows.value;
    case BalanceID::temperature: return values.temperature.value;
    case BalanceID::tint: return values.tint.value;
  }
  return values.exposure.value;  // not reached: every case returns
}

// The values binding narrowed to one adjustment: a write sends `setValue`
// with the whole balance as it reads then, that one number replaced.
ControlBinding<double> adjustmentBinding(const BalanceEditorView::Store& store, BalanceID id) {
  return ControlBinding<double>::store(
      store, [id](const BalanceEditorFeature::State& s) { return s.value().value(id); },
      [store, id](double number) {
        // Read at the time of the write, not when the binding is made. If contrast has since
        // become 20 and exposure is dragged to 1.5, the action carries both; an older copy would
        // put the previous contrast back.
        BalanceValues values = store.state().value();
        numberOf(values, id) = number;
        return BalanceEditorFeature::Action(BalanceEditorFeature::setValue{values});
      });
}

}  // namespace

BalanceEditorView::BalanceEditorView(Store store, QWidget* parent) : QWidget(parent) {
  auto make = [&](BalanceID id) {
    auto* slider = new BalanceSlider(adjustmentBinding(store, id), id, store.state().balanceContext);
    // The enumerator itself is the index, here and in `slider()`, so the values of `BalanceID`
    // must stay within 0 to 6.
    sliders_[static_cast<std::size_t>(id)] = slider;
    return slider;
  };
  QWidget* exposure = make(BalanceID::exposure);
  QWidget* temperature = make(BalanceID::temperature);
  sliderColorScheme(temperature, EditorControls::temperatureGradientColors());
  QWidget* tint = make(BalanceID::tint);
  sliderColorScheme(tint, EditorControls::tintGradientColors());
  QWidget* contrast = make(BalanceID::contrast);
  QWidget* shadows = make(BalanceID::shadows);
  QWidget* highlights = make(BalanceID::highlights);
  QWidget* saturation = make(BalanceID::saturation);
  stack_ = new ToolsStack({
      new ControlsGroupBox({exposure, temperature, tint, contrast}),
      new ControlsGroupBox({shadows, highlights}),
      new ControlsGroupBox({saturation}),
  });
  inlineSliderControlStyle(stack_, Qt::AlignTrailing);
  detail::fillWith(this, stack_);
  enabled_ = store.observe([](const BalanceEditorFeature::State& s) { return s.isEnabled(); },
                           [this](bool isEnabled) { stack_->setEnabled(isEnabled); });
}

BalanceMenu::BalanceMenu(BalanceEditorView::Store store, QWidget* parent) : QWidget(parent), store_(std::move(store)) {
  // The layout has to exist before the observation starts, because `build` adds the button to it
  // and is called from nowhere else.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  context_ = store_.observe([](const BalanceEditorFeature::State& s) { return s.balanceContext.get().isKelvin(); },
                            [this](bool offersPresets) { build(offersPresets); });
}

QMenu* BalanceMenu::menu() const { return button_ ? button_->menu() : nullptr; }

void BalanceMenu::build(bool offersPresets) {
  // The old button is deleted later, from the event loop, so a rebuild set off by one of its own
  // menu items does not destroy it while its signal is still being delivered. Until then it
  // remains a child of this view, hence the `hide()`.
  if (button_) {
    layout()->removeWidget(button_);
    button_->hide();
    button_->deleteLater();
    button_ = nullptr;
  }
  if (!offersPresets) return;
  const QString title = QString::fromStdString(localizedText("Balance Presets"));
  button_ = new QToolButton;
  button_->setText(title);
  button_->setPopupMode(QToolButton::InstantPopup);
  button_->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // The button is the menu's parent because `setMenu` does not take ownership; the menu then goes
  // when the button does.
  auto* menu = new QMenu(title, button_);
  menu->addSection(QString::fromStdString(localizedText("Color Temperature")));
  for (const WhiteBalancePreset& preset : store_.state().whiteBalancePresets) {
    QAction* item = menu->addAction(QString::fromStdString(localizedText(preset.name)));
    // With the button as context object the connection ends with it. Store and id are captured by
    // copy, since `preset` refers to the loop's current element only.
    QObject::connect(item, &QAction::triggered, button_,
                     [store = store_, id = preset.id] { store.send(BalanceEditorFeature::whiteBalanceButtonTapped{id}); });
  }
  button_->setMenu(menu);
  layout()->addWidget(button_);
}

// The header declares these three as extern templates, so their code is generated here for all
// units that use them.
template class EditorHeaderEnabledToggle<BalanceEditorFeature>;
template class EditorHeaderResetButton<BalanceEditorFeature>;
template class EditorHeaderAuditioningLabel<BalanceEditorFeature>;

}  // namespace pelora
