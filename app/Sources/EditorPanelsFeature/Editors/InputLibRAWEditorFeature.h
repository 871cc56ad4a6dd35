// The editor of a RAW input decoded by LibRaw: the denoise, highlights and
// lens corrections groups, the colour-matrix choice (kept and run, though no
// panel shows it), and the header's switch, reset and audition, on the input
// editors' core (InputEditor.h). The LibRaw settings the header covers
// include the matrix choice.
#pragma once

#include <string>
#include <variant>

#include "EditorPanelsFeature/Editors/InputEditor.h"
#include "EditorPanelsFeature/LibRAWColorMatrixToolFeature.h"
#include "EditorPanelsFeature/LibRAWHighlightsToolFeature.h"
#include "FeatureStore/Action.h"

namespace pelora {

struct InputLibRAWEditorFeature {
  // Everything the editor covers, as one value: the LibRaw settings, denoise,
  // the input's switch and the lens corrections.
  PELORA_INPUT_EDITOR_VALUE(InputUsingLibRAW, openDomainFromLibRAW)

  struct State : Editor::State {
    DenoiseToolFeature::State denoise;
    LibRAWHighlightsToolFeature::State highlights;
    LibRAWColorMatrixToolFeature::State colorMatrix;
    LensCorrectionsToolFeature::State lensCorrections;

    State(Shared<EditInputs> control, std::optional<AvailableColorMatrices> availableMatrices,
          Shared<std::optional<LensCorrectionType>> lensCorrectionType,
          Shared<EditLensCorrections> lensCorrectionsControl,
          SharedReader<std::optional<LensCorrectionsMetadata>> lensCorrectionsMetadata, const EnabledContext& parent);

    // Out of line: left implicit, every unit that copies the editor's state
    // compiled the copies of all its controls.
    State(const State&);
    State(State&&) noexcept;
    State& operator=(const State&);
    State& operator=(State&&) noexcept;
    ~State();

    PELORA_STATE(State, control, lensCorrectionsControl, context, denoise, highlights, colorMatrix, lensCorrections)
  };

  using denoise = Editor::denoise;
  struct highlights {
    LibRAWHighlightsToolFeature::Action action;
    PELORA_CASE(highlights, "highlights", action)
  };
  struct colorMatrix {
    LibRAWColorMatrixToolFeature::Action action;
    PELORA_CASE(colorMatrix, "colorMatrix", action)
  };
  using lensCorrections = Editor::lensCorrections;
  using isEnabled = Editor::isEnabled;
  using setValue = Editor::setValue;
  using resetButtonTapped = Editor::resetButtonTapped;
  struct Action
      : std::variant<denoise, highlights, colorMatrix, lensCorrections, isEnabled, setValue, resetButtonTapped> {
    PELORA_ACTION(Action)
  };

  Effect<Action> reduce(State& state, const Action& action) const;
};

extern template struct InputEditor<InputLibRAWEditorFeature::Value, &EditInputs::openDomainFromLibRAW,
                                   &InputLibRAWEditorFeature::Value::openDomainFromLibRAW>;
// Shown by the header's views and tests; compiled with the feature.
extern template std::string dumpValue<InputLibRAWEditorFeature::Value>(const InputLibRAWEditorFeature::Value&);

}  // namespace pelora
