// The editor of a RAW input decoded by the system RAW decoder: the denoise
// and lens corrections groups, and the header's switch, reset and audition.
// The header acts on everything the input covers (the decoder's exposure,
// saturation and white balance, which the balance panel shows, denoise, the
// input's switch and the lens corrections), never on the other decoders'
// settings. Switching the input on also switches the lens corrections on at
// their top level.
#pragma once

#include <string>
#include <variant>

#include "EditorPanelsFeature/DenoiseToolFeature.h"
#include "EditorPanelsFeature/Editors/EditorHeaderActionCases.h"
#include "EditorPanelsFeature/LensCorrectionsToolFeature.h"
#include "EditorPanelsFeature/SharedEditValues.h"
#include "EditsModel/Edits.h"
#include "FeatureStore/Action.h"

namespace pelora {

struct InputCIRAWEditorFeature {
  // Everything the editor covers, as one value.
  struct Value {
    InputUsingCIRAW openDomainFromCIRAW;
    Control<Denoise> denoise;
    bool isEnabled = true;
    EditLensCorrections lensCorrections;

    PELORA_RECORD(Value, openDomainFromCIRAW, denoise, isEnabled, lensCorrections)
    static const Value& defaultValue();
  };

  struct State {
    Shared<EditInputs> control;
    Shared<EditLensCorrections> lensCorrectionsControl;
    // The parent's chain followed by the input's switch.
    EnabledContext context;
    DenoiseToolFeature::State denoise;
    LensCorrectionsToolFeature::State lensCorrections;

    State(Shared<EditInputs> control, Shared<std::optional<LensCorrectionType>> lensCorrectionType,
          Shared<EditLensCorrections> lensCorrectionsControl,
          SharedReader<std::optional<LensCorrectionsMetadata>> lensCorrectionsMetadata, const EnabledContext& parent);

    // Read afresh from the shared settings each time.
    Value value() const;
    // The inputs first, then the lens corrections, one locked write each;
    // the other decoders' settings are left alone.
    void setValue(const Value& value);
    // The whole chain: the parent's flags and the input's switch.
    bool isEnabled() const { return context.isEnabled(); }
    // The input's switch and the lens corrections' top-level switch.
    void setEnabled(bool isEnabled);
    static const Value& defaultValue() { return Value::defaultValue(); }
    // Out of line: the comparison covers every record of the value.
    bool isModified() const;

    // Out of line: left implicit, every unit that copies the editor's state
    // compiled the copies of all its controls.
    State(const State&);
    State(State&&) noexcept;
    State& operator=(const State&);
    State& operator=(State&&) noexcept;
    ~State();

    PELORA_STATE(State, control, lensCorrectionsControl, context, denoise, lensCorrections)
    // Outside the fields above: see HeaderAuditionHold.
    HeaderAuditionHold audition;
  };

  struct denoise {
    DenoiseToolFeature::Action action;
    PELORA_CASE(denoise, "denoise", action)
  };
  struct lensCorrections {
    LensCorrectionsToolFeature::Action action;
    PELORA_CASE(lensCorrections, "lensCorrections", action)
  };
  using isEnabled = EditorHeaderActionCases<Value>::isEnabled;
  using setValue = EditorHeaderActionCases<Value>::setValue;
  using resetButtonTapped = EditorHeaderActionCases<Value>::resetButtonTapped;
  struct Action : std::variant<denoise, lensCorrections, isEnabled, setValue, resetButtonTapped> {
    PELORA_ACTION(Action)
  };

  Effect<Action> reduce(State& state, const Action& action) const;
};

// Shown by the header's views and tests; compiled with the feature.
extern template std::string dumpValue<InputCIRAWEditorFeature::Value>(const InputCIRAWEditorFeature::Value&);

}  // namespace pelora
