// The lookup-table formation editor's body and its header pieces.
#pragma once

#include <memory>

#include <QWidget>

#include "Concurrency/ObservationToken.h"
#include "EditorPanelsFeature/Editors/EditorHeaderViews.h"
#include "EditorPanelsFeature/Editors/FormationLUTEditorFeature.h"
#include "FeatureStore/Store.h"

namespace pelora {

// Two groups stacked 24 apart, centred: the table file (its row names the
// file, with "Remove" and a busy indicator while it is checked, or offers
// "Choose File…") above the settings the table expects (three pickers); then
// "Options" with input gamut mapping. The settings and options are disabled
// while the formation has no table, and the whole while the editor's chain
// is off. It shows the file panel (.cube files, remembering its folder under
// "import:lut") and the invalid-file alert.
class FormationLUTEditorView final : public QWidget {
 public:
  using State = FormationLUTEditorFeature::State;
  using Action = FormationLUTEditorFeature::Action;
  using Store = StoreView<State, Action>;
  explicit FormationLUTEditorView(Store store, QWidget* parent = nullptr);
  ~FormationLUTEditorView() override;

  // The part disabled with the chain (everything inside this view).
  QWidget* stack() const { return stack_; }
  // The alert shown now, if any.
  QWidget* alertWidget() const;

 private:
  class AlertHost;
  QWidget* stack_;
  std::unique_ptr<AlertHost> alertHost_;
  ObservationToken enabled_;
};

using FormationLUTEnabledToggle = EditorHeaderEnabledToggle<FormationLUTEditorFeature>;
using FormationLUTResetButton = EditorHeaderResetButton<FormationLUTEditorFeature>;
using FormationLUTAuditioningLabelViewModifier = EditorHeaderAuditioningLabel<FormationLUTEditorFeature>;

extern template class EditorHeaderEnabledToggle<FormationLUTEditorFeature>;
extern template class EditorHeaderResetButton<FormationLUTEditorFeature>;
extern template class EditorHeaderAuditioningLabel<FormationLUTEditorFeature>;

}  // namespace pelora
