/*
 * Moves the input part of an edit between its component and four JSON columns. The input type
 * decides whether a component exists at all: writing an empty component clears the four columns,
 * and reading a row without an input type gives NULL back.
 */
#include "Coding/Coding.h"
#include "Database/Connection.h"
#include "ProjectModel/Editing/AssignedValues.h"
#include "ProjectModel/Editing/ComponentColumns.h"
#include "ProjectModel/Editing/FunctionArgumentReading.h"

namespace pelora {

InputComponentFields inputComponentFields(const std::optional<InputComponent>& component) {
  if (!component) return {};
  return {component->inputType, component->inputs, component->lensCorrectionType, component->lensCorrections};
}

// Starting fields for an edit that has no component yet: inputs and lens corrections stay empty,
// and inputComponent later gives them their defaults. Without lens support the correction type
// stays empty too.
InputComponentFields inputComponentFields(const std::optional<PipelineInputType>& inputType,
                                          const std::optional<LensCorrectionsSupport>& lensCorrectionsSupport) {
  InputComponentFields fields;
  fields.inputType = inputType;
  if (lensCorrectionsSupport) fields.lensCorrectionType = lensCorrectionsSupport->preference;
  return fields;
}

std::optional<InputComponent> inputComponent(const std::optional<InputComponentFields>& fields) {
  // Other columns can't stand in for a missing input type; stored inputs alone still give no
  // component.
  if (!fields || !fields->inputType) return std::nullopt;
  // The lens correction type is passed on as an optional, so its absence stays visible, while
  // inputs and corrections are replaced by defaults.
  return InputComponent{*fields->inputType, fields->inputs.value_or(EditInputs::defaultValue()),
                        fields->lensCorrectionType,
                        fields->lensCorrections.value_or(EditLensCorrections::defaultValue())};
}

SQLAssignments ProjectEditUpdates::setInputComponent(const std::optional<InputComponent>& component) {
  // Going through the fields makes the empty case need no branch here: no component gives four
  // empty fields.
  InputComponentFields fields = inputComponentFields(component);
  return {assign("editsInputType", boundJSON(fields.inputType)), assign("editsInputs", boundJSON(fields.inputs)),
          assign("editsLensCorrectionType", boundJSON(fields.lensCorrectionType)),
          assign("editsLensCorrections", boundJSON(fields.lensCorrections))};
}

// decodeInputComponent(editsInputType, editsInputs, editsLensCorrectionType,
// editsLensCorrections). Every argument is read before the input type
// decides, so a malformed column fails the call even without an input type.
DatabaseValue decodeInputComponentFunction(const FunctionArguments& arguments) {
  FunctionArgumentReader read(arguments, "decodeInputComponent", 4);
  InputComponentFields fields;
  // The reads consume arguments in order and must follow the column order named above.
  fields.inputType = read.json<PipelineInputType>();
  fields.inputs = read.json<EditInputs>();
  fields.lensCorrectionType = read.json<LensCorrectionType>();
  fields.lensCorrections = read.json<EditLensCorrections>();
  auto component = inputComponent(fields);
  if (!component) return {};
  return encodeJSON(*component);
}

}  // namespace pelora
