// The editor of an image formation using a lookup table: the table file
// (chosen in a file panel, checked by parsing it, recorded with the render
// resources, and named in the formation by its location), what the table
// expects as input (a log function and a colour space, and whether gamut
// mapping is applied on the way in) and the colour space it puts out. The
// three pickers and the toggle write into the photo's shared formations at
// once and are greyed out while no table is set.
//
// Its value is the formation's settings together with the formations'
// switch, so the switch counts for the reset button and takes its default
// while the title is auditioned; the 2499 formation's settings are never
// read or written. The parse and the recording run under one cancellation
// id that "Remove" cancels, so a table removed while it is still checked
// never comes back.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "ColorCubeClient/ColorCubeClient.h"
#include "ColorCubeSource/ColorCubeSource.h"
#include "Dependencies/Dependencies.h"
#include "EditorPanelsFeature/Editors/ToolEditor.h"
#include "EditsModel/Edits.h"
#include "EditsModel/FormationUsingLUT.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Binding.h"
#include "FeatureStore/Presentation.h"
#include "PhotoRenderingClient/PipelineResourcesProviderClient.h"
#include "URL/URL.h"

namespace pelora {

struct FormationLUTEditorFeature {
  struct Value {
    FormationUsingLUT usingLUT;
    bool isEnabled = true;

    PELORA_RECORD(Value, usingLUT, isEnabled)
    // The default formations' settings and switch.
    static const Value& defaultValue();
  };

  struct Model {
    using Root = EditFormations;
    using Value = FormationLUTEditorFeature::Value;
    using Settings = FormationUsingLUT;
    // Defined with the feature: they copy the formation's whole record.
    static Value value(const Root& root);
    // The other formation's settings stay as they are.
    static void setValue(Root& root, const Value& value);
    static const Value& defaultValue() { return Value::defaultValue(); }
    static void reset(Root& root);
    static Shared<Settings> settings(const Shared<Root>& formations);
  };
  using Editor = ToolEditor<Model>;

  using FU = FormationUsingLUT;
  using InputLogPicker = PickerControlFeature<Control<FU::InputShaper>, FU::InputShaperOption>;
  using InputColorSpacePicker = PickerControlFeature<Control<FU::InputColorSpace>, FU::InputColorSpaceOption>;
  using InputGamutMappingToggle = ToggleControlFeature<Control<FU::InputGamutMapping>>;
  using OutputColorSpacePicker = PickerControlFeature<Control<FU::OutputColorSpace>, FU::OutputColorSpaceOption>;

  // The invalid-file alert has no buttons of its own: only the one that
  // dismisses it.
  enum class AlertAction {};
  using Alert = AlertState<AlertAction>;

  struct State : Editor::State {
    Presentation<Alert> alert;
    // The file panel is shown.
    bool isFileImporterPresented = false;
    // From the moment a chosen file is taken until its check answers or the
    // file is removed.
    bool isValidatingLutFile = false;
    // The table file the editor names; taken from the formation when the
    // editor is made, then changed only by choosing and removing a file.
    std::optional<URL> lutURL;
    InputLogPicker::State inputLog;
    InputColorSpacePicker::State inputColorSpace;
    InputGamutMappingToggle::State inputGamutMapping;
    OutputColorSpacePicker::State outputColorSpace;

    State(Shared<EditFormations> formations, const EnabledContext& context);

    // The file's name without its last extension; none without a file.
    std::optional<std::string> lutFileName() const;
    // No table source in the formation: its settings mean nothing then.
    bool isColorCubeMissing() const;

    // Out of line: left implicit, every unit that copies the editor's state
    // compiled the copies of all its controls.
    State(const State&);
    State(State&&) noexcept;
    State& operator=(const State&);
    State& operator=(State&&) noexcept;
    ~State();

    PELORA_STATE(State, alert, control, context, isFileImporterPresented, isValidatingLutFile, lutURL, inputLog,
                  inputColorSpace, inputGamutMapping, outputColorSpace)
  };

  // The two services the table import uses, read from the dependencies in
  // effect where the editor's store runs.
  static ColorCubeClient colorCubeClient();
  static PipelineResourcesProviderClient pipelineResourcesProvider();

  // Messages to the editor's parent, passed on by the panel host unchanged.
  struct didAddColorCube {
    URL url;
    ParsedColorCube cube;
    PELORA_CASE(didAddColorCube, "didAddColorCube", url, cube)
  };
  struct didRemoveColorCube {
    URL url;
    PELORA_CASE(didRemoveColorCube, "didRemoveColorCube", url)
  };
  using Delegate = std::variant<didAddColorCube, didRemoveColorCube>;

  // Results of the panel and of the check. An error travels as its
  // description, so actions stay comparable.
  struct Failure {
    std::string localizedDescription;
    PELORA_CASE(Failure, "failure", localizedDescription)
  };
  struct Chosen {
    URL url;
    PELORA_CASE(Chosen, "success", url)
  };
  struct Validated {
    URL url;
    ParsedColorCube cube;
    PELORA_CASE(Validated, "success", url, cube)
  };

  struct alert {
    PresentationAction<AlertAction> action;
    PELORA_CASE(alert, "alert", action)
  };
  struct binding {
    BindingAction<State> action;
    PELORA_CASE(binding, "binding", action)
  };
  struct delegate {
    Delegate action;
    PELORA_CASE(delegate, "delegate", action)
  };
  struct fileImporterResponse {
    std::variant<Chosen, Failure> result;
    PELORA_CASE(fileImporterResponse, "fileImporterResponse", result)
  };
  struct validationResponse {
    std::variant<Validated, Failure> result;
    PELORA_CASE(validationResponse, "validationResponse", result)
  };
  PELORA_CONTROL_CASE(inputLog, InputLogPicker)
  PELORA_CONTROL_CASE(inputColorSpace, InputColorSpacePicker)
  PELORA_CONTROL_CASE(inputGamutMapping, InputGamutMappingToggle)
  PELORA_CONTROL_CASE(outputColorSpace, OutputColorSpacePicker)
  using isEnabled = Editor::isEnabled;
  using setValue = Editor::setValue;
  struct chooseLutButtonTapped {
    PELORA_EMPTY_CASE(chooseLutButtonTapped, "chooseLutButtonTapped")
  };
  struct clearFileButtonTapped {
    PELORA_EMPTY_CASE(clearFileButtonTapped, "clearFileButtonTapped")
  };
  using resetButtonTapped = Editor::resetButtonTapped;
  struct Action : std::variant<alert, binding, delegate, fileImporterResponse, validationResponse, inputLog,
                              inputColorSpace, inputGamutMapping, outputColorSpace, isEnabled, setValue,
                              chooseLutButtonTapped, clearFileButtonTapped, resetButtonTapped> {
    PELORA_ACTION(Action)
  };

  // The check of a chosen file and the recording of its table.
  enum class CancelID { validation };

  // The invalid-file alert's title and the line after the error.
  static constexpr const char* invalidFileTitle = "Invalid LUT File";
  static constexpr const char* invalidFileAdvice = "Check the file and contact us if you need help";

  Effect<Action> reduce(State& state, const Action& action) const;

 private:
  static Effect<Action> reduceOwn(State& state, const Action& action);
};

PELORA_ENUM_TEXTS(FormationLUTEditorFeature::CancelID, {validation, "validation"})

// Shown by the header's views and tests; compiled with the feature.
extern template std::string dumpValue<FormationLUTEditorFeature::Value>(const FormationLUTEditorFeature::Value&);

}  // namespace pelora
