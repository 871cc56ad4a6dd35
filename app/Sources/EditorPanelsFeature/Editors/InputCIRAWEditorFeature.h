// The editor of a RAW input decoded by the system RAW decoder: the denoise
// and lens corrections groups, and the header's switch, reset and audition,
// on the input editors' core (InputEditor.h).
#pragma once

#include <string>
#include <variant>

#include "EditorPanelsFeature/Editors/InputEditor.h"
#include "FeatureStore/Action.h"

namespace pelora {

struct InputCIRAWEditorFeature {
  // Everything the editor covers, as one value: the system decoder's
  // settings, denoise, the input's switch and the lens corrections.
  PELORA_INPUT_EDITOR_VALUE(InputUsingCIRAW, openDomainFromCIRAW)

  struct State : Editor::State {
    DenoiseToolFeature::State denoise;
    LensCorrectionsToolFeature::State lensCorrections;

    State(Shared<EditInputs> control, Shared<std::optional<LensCorrectionType>> lensCorrectionType,
          Shared<EditLensCorrections> lensCorrectionsControl,
          SharedReader<std::optional<LensCorrectionsMetadata>> lensCorrectionsMetadata, const EnabledContext& parent);

    // Out of line: left implicit, every unit that copies the editor's state
    // compiled the copies of all its controls.
    State(const State&);
    State(State&&) noexcept;
    State& operator=(const State&);
    State& operator=(State&&) noexcept;
    ~State();

    PELORA_STATE(State, control, lensCorrectionsControl, context, denoise, lensCorrections)
  };

  using denoise = Editor::denoise;
  using lensCorrections = Editor::lensCorrections;
  using isEnabled = Editor::isEnabled;
  using setValue = Editor::setValue;
  using resetButtonTapped = Editor::resetButtonTapped;
  struct Action : std::variant<denoise, lensCorrections, isEnabled, setValue, resetButtonTapped> {
    PELORA_ACTION(Action)
  };

  Effect<Action> reduce(State& state, const Action& action) const;
};

extern template struct InputEditor<InputCIRAWEditorFeature::Value, &EditInputs::openDomainFromCIRAW,
                                   &InputCIRAWEditorFeature::Value::openDomainFromCIRAW>;
// Shown by the header's views and tests; compiled with the feature.
extern template std::string dumpValue<InputCIRAWEditorFeature::Value>(const InputCIRAWEditorFeature::Value&);

}  // namespace pelora
