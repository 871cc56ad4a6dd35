#include "EditorPanelsFeature/EditorPanelFeature/EditorPanelHostView.h"

#include <QVBoxLayout>

#include "EditorPanelsFeature/EditorPanelFeature/EditorPanelCaseScope.h"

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

}  // namespace pelora
