// The host's views and the elements they build: each of the four generic
// views builds one element of every one of the fifteen editors, so they
// share this unit, which parses the editors' features and views once.
#include "EditorPanelsFeature/EditorPanelFeature/EditorPanelHostView.h"

#include <QVBoxLayout>

#include "EditorPanelsFeature/EditorPanelFeature/EditorAuditioningLabelViewModifier.h"
#include "EditorPanelsFeature/EditorPanelFeature/EditorElements.h"
#include "EditorPanelsFeature/EditorPanelFeature/EditorEnabledToggle.h"
#include "EditorPanelsFeature/EditorPanelFeature/EditorPanelCaseScope.h"
#include "EditorPanelsFeature/EditorPanelFeature/EditorResetButton.h"
#include "EditorPanelsFeature/EditorPanelFeature/EditorView.h"

namespace pelora {

EditorPanelDetailFeature::CaseScope EditorPanelDetailFeature::CaseScope::of(const StoreView<State, Action>& store) {
  using D = EditorPanelDetailFeature;
  switch (store.state().index()) {
#define PELORA_CASE_SCOPE(index, name, Feature) \
  case index:                                   \
    return {*store.scopeCase<Feature::State>(&D::name::action)};
    PELORA_CASE_SCOPE(0, inputCIRAW, InputCIRAWEditorFeature)
    PELORA_CASE_SCOPE(1, inputLibRAW, InputLibRAWEditorFeature)
    PELORA_CASE_SCOPE(2, formation2499, Formation2499EditorFeature)
    PELORA_CASE_SCOPE(3, formationLUT, FormationLUTEditorFeature)
    PELORA_CASE_SCOPE(4, balance, BalanceEditorFeature)
    PELORA_CASE_SCOPE(5, border, BorderEditorFeature)
    PELORA_CASE_SCOPE(6, colorControls, ColorControlsEditorFeature)
    PELORA_CASE_SCOPE(7, contrast, ContrastEditorFeature)
    PELORA_CASE_SCOPE(8, diffusion, DiffusionEditorFeature)
    PELORA_CASE_SCOPE(9, filmResponse, FilmResponseEditorFeature)
    PELORA_CASE_SCOPE(10, grain, GrainEditorFeature)
    PELORA_CASE_SCOPE(11, halation, HalationEditorFeature)
    PELORA_CASE_SCOPE(12, sharpen, SharpenEditorFeature)
    PELORA_CASE_SCOPE(13, vignette, VignetteEditorFeature)
    PELORA_CASE_SCOPE(14, whiteBalance, WhiteBalanceEditorFeature)
#undef PELORA_CASE_SCOPE
  }
  std::terminate();  // a variant index outside its fifteen cases
}

EditorPanelHostView::EditorPanelHostView(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
}

void EditorPanelHostView::attach(DetailStore store) {
  case_ = store.observe([](const EditorPanelDetailFeature::State& s) { return s.index(); },
                        [this, store](std::size_t) { show(store); });
}

void EditorPanelHostView::show(const DetailStore& store) {
  if (QWidget* old = std::exchange(element_, nullptr)) {
    willRemove(old);
    // At once: the old editor's element must not outlive its case, nor keep
    // what it borrowed (the audition's title).
    delete old;
  }
  element_ = makeElement(CaseScope::of(store));
  layout()->addWidget(element_);
}

QWidget* EditorView::makeElement(const CaseScope& scope) {
  return std::visit(
      []<class Store>(const Store& store) -> QWidget* {
        return new typename detail::EditorElements<Store>::View(store);
      },
      scope.store);
}

QWidget* EditorEnabledToggle::makeElement(const CaseScope& scope) {
  return std::visit(
      []<class Store>(const Store& store) -> QWidget* {
        return new typename detail::EditorElements<Store>::Toggle(store);
      },
      scope.store);
}

QWidget* EditorResetButton::makeElement(const CaseScope& scope) {
  return std::visit(
      []<class Store>(const Store& store) -> QWidget* {
        return new typename detail::EditorElements<Store>::Reset(store);
      },
      scope.store);
}

QWidget* EditorAuditioningLabelViewModifier::makeElement(const CaseScope& scope) {
  // Whatever the previous modifier left on the title goes with it.
  label_->setGraphicsEffect(nullptr);
  QWidget* element = std::visit(
      [this]<class Store>(const Store& store) -> QWidget* {
        return new typename detail::EditorElements<Store>::Label(store, label_);
      },
      scope.store);
  // Moved between parents, the title would otherwise stay hidden.
  label_->show();
  return element;
}

void EditorAuditioningLabelViewModifier::willRemove(QWidget*) {
  // The title is ours to keep: out of the old modifier's row before it goes.
  label_->setParent(this);
}

}  // namespace pelora
