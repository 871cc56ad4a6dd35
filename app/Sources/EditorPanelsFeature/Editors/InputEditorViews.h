// The views of the two RAW input editors: their bodies (the tool groups in a
// stack) and their header pieces.
#pragma once

#include "EditorPanelsFeature/Editors/EditorHeaderViews.h"
#include "EditorPanelsFeature/Editors/InputCIRAWEditorFeature.h"
#include "EditorPanelsFeature/Editors/InputLibRAWEditorFeature.h"

namespace pelora {

// The denoise and lens corrections groups; each follows its own chain.
class InputCIRAWEditorView final : public QWidget {
 public:
  explicit InputCIRAWEditorView(StoreView<InputCIRAWEditorFeature::State, InputCIRAWEditorFeature::Action> store,
                                QWidget* parent = nullptr);
};
using InputCIRAWEnabledToggle = EditorHeaderEnabledToggle<InputCIRAWEditorFeature>;
using InputCIRAWResetButton = EditorHeaderResetButton<InputCIRAWEditorFeature>;
using InputCIRAWAuditioningLabelViewModifier = EditorHeaderAuditioningLabel<InputCIRAWEditorFeature>;

// The denoise, highlights and lens corrections groups, disabled as a whole
// while the input's chain is off. The colour-matrix choice is not shown.
class InputLibRAWEditorView final : public QWidget {
 public:
  explicit InputLibRAWEditorView(StoreView<InputLibRAWEditorFeature::State, InputLibRAWEditorFeature::Action> store,
                                 QWidget* parent = nullptr);
  QWidget* stack() const { return stack_; }

 private:
  QWidget* stack_;
  ObservationToken enabled_;
};
using InputLibRAWEnabledToggle = EditorHeaderEnabledToggle<InputLibRAWEditorFeature>;
using InputLibRAWResetButton = EditorHeaderResetButton<InputLibRAWEditorFeature>;
using InputLibRAWAuditioningLabelViewModifier = EditorHeaderAuditioningLabel<InputLibRAWEditorFeature>;

extern template class EditorHeaderEnabledToggle<InputCIRAWEditorFeature>;
extern template class EditorHeaderResetButton<InputCIRAWEditorFeature>;
extern template class EditorHeaderAuditioningLabel<InputCIRAWEditorFeature>;
extern template class EditorHeaderEnabledToggle<InputLibRAWEditorFeature>;
extern template class EditorHeaderResetButton<InputLibRAWEditorFeature>;
extern template class EditorHeaderAuditioningLabel<InputLibRAWEditorFeature>;

}  // namespace pelora
