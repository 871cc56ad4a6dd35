/*
 * Builds the vignette editor's widgets and ties them to one store. Each slider is given a state
 * field together with the action that carries its changes, while the picker sends the chosen style
 * as an action. The picker and the mode view never call each other: each observes its own part of
 * the state, the selection or the active case, and holds that observation in a member token.
 */
#include "EditorPanelsFeature/Editors/VignetteEditorView.h"

#include <QActionGroup>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

#include "EditorControls/SliderColorScheme.h"
#include "EditorControls/SliderControl.h"
#include "EditorControls/ToolLayouts.h"
#include "EditorPanelsFeature/Controls/SliderControlView.h"
#include "EditorPanelsFeature/Controls/SliderRows.h"
#include "EditorPanelsFeature/Localization.h"
#include "EditorPanelsFeature/ToolViewSupport.h"
#include "PeloraStyles/Drawing.h"

namespace pelora {

namespace {

using VignetteState = VignetteEditorFeature::State;
using M = VignetteModeFeature;

QString vignetteText(const char* key) { return QString::fromStdString(localizedText(key)); }

QString optionTitle(VignetteModeOption option) {
  return vignetteText(option == VignetteModeOption::print ? "Print" : "Optical");
}

// The layout installs itself on owner, which must have none yet, and addWidget makes owner the
// parent of content, so callers can pass a widget made without one.
void fill(QWidget* owner, QWidget* content) {
  auto* layout = new QVBoxLayout(owner);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(content);
}

}  // namespace

// The result of scopeCase is dereferenced directly, so the case asked for must be the one the
// state holds now. Whatever is not print is taken as lens; a third case would need its own branch.
M::CaseScope M::CaseScope::of(const StoreView<State, Action>& store) {
  if (std::holds_alternative<PrintModeFeature::State>(store.state()))
    return {*store.scopeCase<PrintModeFeature::State>(&M::print::action)};
  return {*store.scopeCase<LensModeFeature::State>(&M::lens::action)};
}

LensModeView::LensModeView(StoreView<LensModeFeature::State, LensModeFeature::Action> store, QWidget* parent)
    : QWidget(parent) {
  using L = LensModeFeature;
  fill(this, new SliderControlView<Control<Vignette::LensMode::AspectRatio>>(
                 store.scope(&L::State::aspectRatio, &L::aspectRatio::action),
                 SliderControlLabel::text(localizedLabel("Lens Shape"))));
}

PrintModeView::PrintModeView(StoreView<PrintModeFeature::State, PrintModeFeature::Action> store, QWidget* parent)
    : QWidget(parent) {
  using P = PrintModeFeature;
  fill(this, new SliderControlView<Control<Vignette::PrintMode::CornerRadius>>(
                 store.scope(&P::State::cornerRadius, &P::cornerRadius::action),
                 SliderControlLabel::text(localizedLabel("Curvature"))));
}

VignetteModeView::VignetteModeView(StoreView<M::State, M::Action> store, QWidget* parent) : QWidget(parent) {
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(0, 0, 0, 0);
  // Only the variant's index is observed, so a slider move within a style leaves its view
  // standing. The constructor makes no view itself; show() does. The lambda keeps its own copy of
  // store because it outlives the parameter.
  case_ = store.observe([](const M::State& s) { return s.index(); }, [this, store](std::size_t) { show(store); });
}

void VignetteModeView::show(const StoreView<M::State, M::Action>& store) {
  QWidget* next = std::visit(
      [](const auto& scoped) -> QWidget* {
        using Scoped = std::remove_cvref_t<decltype(scoped)>;
        if constexpr (std::is_same_v<Scoped, StoreView<LensModeFeature::State, LensModeFeature::Action>>)
          return new LensModeView(scoped);
        else
          return new PrintModeView(scoped);
      },
      M::CaseScope::of(store).store);
  // At once: the old style's slider must not read its case once it is gone.
  // Only the picker and whole-value writes change the case, never the
  // slider being replaced.
  delete current_.data();
  // On the first call current_ was null, and deleting null does nothing. Later, deleting the old
  // view also takes it out of layout_, so the layout holds one view at a time.
  current_ = next;
  layout_->addWidget(next);
}

VignetteStylePicker::VignetteStylePicker(StoreView<VignetteState, VignetteEditorFeature::Action> store, QWidget* parent)
    : QWidget(parent) {
  button_ = new QToolButton(this);
  button_->setAutoRaise(true);
  button_->setPopupMode(QToolButton::InstantPopup);
  button_->setToolButtonStyle(Qt::ToolButtonTextOnly);
  button_->setFont(systemFont(11));
  // The picker's own label, not shown: the group's header says it.
  button_->setAccessibleName(vignetteText("Style"));
  // QToolButton::setMenu() does not take ownership, so the menu needs the button as its parent;
  // the action group belongs to the menu in turn.
  menu_ = new QMenu(button_);
  auto* group = new QActionGroup(menu_);
  group->setExclusive(true);
  for (VignetteModeOption option : {VignetteModeOption::lens, VignetteModeOption::print}) {
    QAction* action = menu_->addAction(optionTitle(option));
    action->setCheckable(true);
    // follow() reads this number back to match an action to its option.
    action->setData(int(option));
    group->addAction(action);
    // The triggered signal comes from a user's choice and not from setChecked(), so the check
    // marks set in follow() send nothing back to the store.
    connect(action, &QAction::triggered, this,
            [store, option] { store.send(VignetteEditorFeature::selectionChanged{option}); });
  }
  button_->setMenu(menu_);
  selection_ = store.observe([](const VignetteState& s) { return s.selection; },
                             [this](VignetteModeOption option) { follow(option); });
}

void VignetteStylePicker::follow(VignetteModeOption option) {
  button_->setText(optionTitle(option));
  for (QAction* action : menu_->actions()) action->setChecked(action->data().toInt() == int(option));
  // The new text can change the button's width and with it sizeHint(), so the parent layout must
  // be told to measure again.
  updateGeometry();
}

// The offset is room of the picker's own: a button moved past its box would
// lose its right edge (the menu arrow), as the picker sits at the row's end.
QSize VignetteStylePicker::sizeHint() const { return button_->sizeHint() + QSize(xOffset, 0); }

void VignetteStylePicker::resizeEvent(QResizeEvent*) {
  // No layout manages the button, so it is placed by hand, in step with sizeHint(): a button 74
  // wide gives a hint of 74 + 6 = 80, and at width 80 the button gets 80 - 6 = 74 again.
  button_->setGeometry(xOffset, 0, width() - xOffset, height());
}

VignetteEditorView::VignetteEditorView(Store store, QWidget* parent) : ToolEditorView(store, {}, parent) {
  using F = VignetteEditorFeature;
  using S = VignetteState;
  // Made here while the base gets an empty list: the members' nullptr initialisers run after the
  // base constructor and would wipe pointers stored earlier.
  picker_ = new VignetteStylePicker(store);
  mode_ = new VignetteModeView(store.scope(&S::mode, &F::mode::action));
  // Into the tools stack, before its closing stretch.
  auto* layout = static_cast<QVBoxLayout*>(stack()->layout());
  // Counting up keeps the list's order: the Exposure group goes in at 0, Style at 1 and Hue Shift
  // at 2, each ahead of what the layout already held.
  int at = 0;
  for (QWidget* group : std::initializer_list<QWidget*>{
           inlineStyle(new ControlsGroupBox({
               sliderRow<Vignette::Exposure>(store, &S::exposure, &F::exposure::action, "Exposure"),
               sliderRow<Vignette::Size>(store, &S::size, &F::size::action, "Size"),
               sliderRow<Vignette::Softness>(store, &S::softness, &F::softness::action, "Softness"),
           })),
           new ControlsGroupBox(false, localizedLabel("Style"), picker_, {mode_}),
           inlineStyle(new ControlsGroupBox(
               false, localizedLabel("Hue Shift"),
               {sliderRow<Vignette::Temperature>(store, &S::temperature, &F::temperature::action, "Temp",
                                                EditorControls::temperatureGradientColors()),
                sliderRow<Vignette::Tint>(store, &S::tint, &F::tint::action, "Tint",
                                         EditorControls::tintGradientColors())})),
       })
    layout->insertWidget(at++, group);
}

// The header declares these four instantiations extern, so units including it do not make their
// own and link against the definitions here.
template class ToolEditorView<VignetteEditorFeature>;
template class EditorHeaderEnabledToggle<VignetteEditorFeature>;
template class EditorHeaderResetButton<VignetteEditorFeature>;
template class EditorHeaderAuditioningLabel<VignetteEditorFeature>;

}  // namespace pelora
