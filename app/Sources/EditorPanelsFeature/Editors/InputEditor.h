// The core both editors of a RAW input share, whichever decoder reads it
// (the system RAW decoder, LibRaw): the shared inputs and lens corrections
// they edit, the chain of switches, the making of the denoise and lens
// corrections tools, and the header's switch, reset and audition. The header acts on
// everything the input covers (its decoder's settings, which include the
// exposure, saturation and white balance the balance panel shows, denoise,
// the input's switch and the lens corrections), never on the other
// decoders' settings. Switching the input on also switches the lens
// corrections on at their top level.
//
// `Value` is the header's value: the decoder's settings (its member
// `covered`, read from and written to the inputs' member `decoder`), then
// `denoise`, `isEnabled` and `lensCorrections`. An editor's `State` derives
// from `InputEditor::State` and holds its groups' tools, `denoise` and
// `lensCorrections` (made by `denoiseTool` and `lensCorrectionsTool`) and
// those its decoder has of its own: a store scopes a tool by a member of the
// editor's own state.
#pragma once

#include <optional>
#include <string>

#include "EditorPanelsFeature/DenoiseToolFeature.h"
#include "EditorPanelsFeature/Editors/EditorHeaderActionCases.h"
#include "EditorPanelsFeature/LensCorrectionsToolFeature.h"
#include "EditorPanelsFeature/SharedEditValues.h"
#include "EditsModel/Edits.h"

namespace pelora {

template <class Value, auto decoder, auto covered>
struct InputEditor {
  struct State {
    Shared<EditInputs> control;
    Shared<EditLensCorrections> lensCorrectionsControl;
    // The parent's chain followed by the input's switch.
    EnabledContext context;
    // Outside the editor's fields: see HeaderAuditionHold.
    HeaderAuditionHold audition;

    State(Shared<EditInputs> control, Shared<EditLensCorrections> lensCorrectionsControl, const EnabledContext& parent);

    DenoiseToolFeature::State denoiseTool() const;
    LensCorrectionsToolFeature::State lensCorrectionsTool(
        Shared<std::optional<LensCorrectionType>> lensCorrectionType,
        SharedReader<std::optional<LensCorrectionsMetadata>> lensCorrectionsMetadata) const;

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
    bool operator==(const State&) const = default;
  };

  struct denoise {
    DenoiseToolFeature::Action action;
    PELORA_CASE(denoise, "denoise", action)
  };
  struct lensCorrections {
    LensCorrectionsToolFeature::Action action;
    PELORA_CASE(lensCorrections, "lensCorrections", action)
  };
  using isEnabled = typename EditorHeaderActionCases<Value>::isEnabled;
  using setValue = typename EditorHeaderActionCases<Value>::setValue;
  using resetButtonTapped = typename EditorHeaderActionCases<Value>::resetButtonTapped;
};

// Declares, inside an input editor's feature, its `Value` (the decoder's
// settings `Settings`, under their name in EditInputs, `decoder`; then
// `denoise`, `isEnabled` and `lensCorrections`) and `Editor`, the core over
// it. `Value::defaultValue` is the editor's to define.
#define PELORA_INPUT_EDITOR_VALUE(Settings, decoder)                   \
  struct Value {                                                       \
    Settings decoder;                                                  \
    Control<Denoise> denoise;                                          \
    bool isEnabled = true;                                             \
    EditLensCorrections lensCorrections;                               \
                                                                       \
    PELORA_RECORD(Value, decoder, denoise, isEnabled, lensCorrections) \
    static const Value& defaultValue();                                \
  };                                                                   \
  using Editor = InputEditor<Value, &EditInputs::decoder, &Value::decoder>;

}  // namespace pelora
