/*
 * Lays out the contrast editor's panel: three groups of slider rows, then saturation with a note
 * beneath it. Each row is tied to one child of the feature's state and to the action that carries
 * its changes, so the widgets keep no grading values themselves. The pivot's row also watches the
 * shared control and fades itself while the contrast is neutral. The list of groups goes to the
 * tool-editor view, and the slider style is then applied to its whole stack.
 */
#include "EditorPanelsFeature/Editors/ContrastEditorView.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QVBoxLayout>

#include "EditorControls/SliderColorScheme.h"
#include "EditorControls/SliderControl.h"
#include "EditorControls/ToolLayouts.h"
#include "EditorPanelsFeature/Controls/SliderControlView.h"
#include "EditorPanelsFeature/Controls/SliderRows.h"
#include "EditorPanelsFeature/Localization.h"
#include "EditorPanelsFeature/ToolViewSupport.h"
#include "PeloraStyles/StyleEnvironment.h"

namespace pelora {

namespace {

using ContrastState = ContrastEditorFeature::State;

constexpr qreal kDimmedPivotOpacity = 0.3;

// The pivot only matters once the contrast moves away from neutral: while
// both sit exactly at their defaults its row is drawn faded, still usable.
bool isPivotDimmed(const Contrast& contrast) {
  // Both tests are exact and both must hold. With the contrast at its default and the pivot moved
  // even slightly, the result is false and the row is drawn in full.
  return contrast.contrastAmount.value.amount == Contrast::ContrastAmount::defaultAmount &&
         contrast.contrastPivot.value.amount == Contrast::ContrastPivot::defaultAmount;
}

// The pivot slider in dots, faded by the rule above, which it re-reads at
// every change of the shared control.
class PivotRow final : public QWidget {
 public:
  explicit PivotRow(const ContrastEditorView::Store& store) {
    using F = ContrastEditorFeature;
    auto* row = sliderRow<Contrast::ContrastPivot>(store, &F::State::contrastPivot, &F::contrastPivot::action, "Pivot");
    sliderColorScheme(row, SliderColorScheme::dot());
    // The row owns this effect, and Qt deletes a widget's effect when another is set on it. Giving
    // the row a second effect would therefore leave the pointer captured below dangling.
    auto* opacity = new QGraphicsOpacityEffect(row);
    row->setGraphicsEffect(opacity);
    detail::fillWith(this, row);
    // The first function reduces the state to one bool and the second applies it. Both outcomes
    // are written, 0.3 and 1.0, because a new Qt opacity effect starts at 0.7, not at full.
    dimming_ = store.observe([](const ContrastState& s) { return isPivotDimmed(s.control.get().value); },
                             [opacity](bool dimmed) { opacity->setOpacity(dimmed ? kDimmedPivotOpacity : 1.0); });
  }

 private:
  // As a member it is destroyed before the QWidget base deletes the child row, so the token goes
  // before the effect its callback writes to.
  ObservationToken dimming_;
};

// The note under the saturation slider, centred in the caption font.
QWidget* saturationNote() {
  // The sentences are translated separately and joined by a fixed line break, so the second starts
  // on its own line in any language; word wrap may add further breaks.
  auto* note = new QLabel(QString::fromStdString(localizedText("Changes in contrast can affect image saturation.")) +
                          '\n' +
                          QString::fromStdString(localizedText("Use the Saturation slider to maintain balance.")));
  note->setObjectName("saturationNote");
  note->setFont(captionFont());
  note->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  note->setWordWrap(true);
  hierarchicalForegroundStyle(note, HierarchicalLevel::secondary);
  return note;
}

std::vector<QWidget*> contrastToolsView(const ContrastEditorView::Store& store) {
  using F = ContrastEditorFeature;
  using S = ContrastState;
  // Group and note share one widget so that they count as a single entry in the returned list,
  // with their own spacing between them. The layout is created on `saturation`, which thereby
  // becomes the parent of what is added to it.
  auto* saturation = new QWidget;
  auto* column = new QVBoxLayout(saturation);
  // Without this the style's default margins would inset this group against the ones above it.
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  column->addWidget(new ControlsGroupBox(
      {sliderRow<Contrast::Saturation>(store, &S::saturation, &F::saturation::action, "Saturation")}));
  // Filling the width, so it wraps at the panel's edge; its lines are centred.
  column->addWidget(saturationNote());
  // The setting named in each row must be the one its state child and action were declared with,
  // and the names differ in places: the child `shadows` edits `Shadow`, `contrast` edits
  // `ContrastAmount`.
  return {
      new ControlsGroupBox({sliderRow<Contrast::ContrastAmount>(store, &S::contrast, &F::contrast::action, "Contrast"),
                            new PivotRow(store)}),
      new ControlsGroupBox({sliderRow<Contrast::Highlight>(store, &S::highlight, &F::highlight::action, "Highlights"),
                            sliderRow<Contrast::Shadow>(store, &S::shadows, &F::shadows::action, "Shadows")}),
      new ControlsGroupBox({sliderRow<Contrast::Gain>(store, &S::gain, &F::gain::action, "Gain"),
                            sliderRow<Contrast::Power>(store, &S::power, &F::power::action, "Power"),
                            sliderRow<Contrast::Lift>(store, &S::lift, &F::lift::action, "Lift"),
                            sliderRow<Contrast::Offset>(store, &S::offset, &F::offset::action, "Offset")}),
      saturation,
  };
}

}  // namespace

// `store` is copied into both arguments, not moved: their evaluation order is unspecified, so a
// move into the first could empty it before the rows are built.
ContrastEditorView::ContrastEditorView(Store store, QWidget* parent)
    : ToolEditorView(store, contrastToolsView(store), parent) {
  // Set in the body because `stack()` can only be used once the base constructor has run.
  inlineSliderControlStyle(stack(), Qt::AlignLeading);
}

// These emit the code that the header's `extern template` lines promise to other units.
template class ToolEditorView<ContrastEditorFeature>;
template class EditorHeaderEnabledToggle<ContrastEditorFeature>;
template class EditorHeaderResetButton<ContrastEditorFeature>;
template class EditorHeaderAuditioningLabel<ContrastEditorFeature>;

}  // namespace pelora
