/*
 * Offers the image formations the shared photo supports and writes the picked one to its edit row.
 * The options and the selection are computed anew from the photo at each call, so nothing here can
 * go stale. A pick passes a row of checks before the write is queued, and only then is the parent
 * told.
 */
#include "DetailEditorFeature/Pickers/FormationPickerFeature.h"

#include <algorithm>

#include "DetailEditorFeature/Pickers/EditRowWrite.h"
#include "FeatureStore/Reducer.h"
#include "IssueReporting/IssueReporting.h"
#include "ProjectModel/Browsing/ResolvedPhoto.h"
#include "ProjectModel/Editing/AssignedValues.h"

namespace pelora {

using FormationPicker = FormationPickerFeature;

std::string FormationOption::title() const {
  if (type == PipelineFormationType::using2499()) return "Pelora 2499";
  if (type == PipelineFormationType::usingLUT()) return "Custom LUT";
  return "No Image Formation";
}

// Asks the pipeline descriptor rather than the raw edit column, so the menu marks what the
// pipeline settles on. The display domain is tested first, as it has a single answer whatever
// formation the edit names.
std::optional<PipelineFormationType> FormationPicker::State::selection() const {
  const std::optional<ResolvedPhoto> photo = editableItem.get();
  if (!photo) return std::nullopt;
  const Edits edits = photo->editingComponents().makeEdits();
  const auto descriptor = PipelineDescriptor::make(edits.inputType, edits.formationType);
  if (!descriptor) return std::nullopt;
  if (descriptor->isDisplayDomain()) return PipelineFormationType::nothing();
  return descriptor->formationType();
}

std::vector<FormationOption> FormationPicker::State::formationOptions() const {
  const std::optional<ResolvedPhoto> photo = editableItem.get();
  if (!photo) return {};
  std::vector<FormationOption> options;
  for (const auto& type : photo->availableFormationTypes()) options.push_back({type});
  // Sorts by title through operator<, so "Custom LUT" comes first.
  std::sort(options.begin(), options.end());
  return options;
}

namespace {

// Each refused pick reports an issue and returns before the write, so the row stays as it was and
// the parent hears nothing.
Effect<FormationPicker::Action> selectFormation(const FormationPicker::State& state, const std::optional<PipelineFormationType>& type) {
  if (!type) {
    reportIssue("selected a nil formation type");
    return Effect<FormationPicker::Action>::none();
  }
  const std::optional<ResolvedPhoto> photo = state.editableItem.get();
  if (!photo || !photo->projectEditId) {
    reportIssue("missing item or id");
    return Effect<FormationPicker::Action>::none();
  }
  const LookEditsType look = photo->lookEditsType();
  // Only this picker refuses such looks; the input picker has no such check.
  if (look == LookEditsType::defaultLook || look == LookEditsType::referencedLook) {
    reportIssue("cannot modify formation for defualt or referenced look");
    return Effect<FormationPicker::Action>::none();
  }
  // Checked against the photo as it is now, which may no longer be the one the pick was offered
  // for.
  const auto supported = photo->availableFormationTypes();
  if (std::find(supported.begin(), supported.end(), *type) == supported.end()) {
    reportIssue("unsupported formation type");
    return Effect<FormationPicker::Action>::none();
  }
  // The formations keep the settings of each kind side by side: switching
  // back finds the earlier ones.
  writeEditRow("Change Formation", *photo->projectEditId, [&] {
    return SQLAssignments{assign("editsFormationType", boundJSON(type))};
  });
  // Sent once the write is queued, so it does not tell that the row has changed already.
  return Effect<FormationPicker::Action>::send(FormationPicker::delegate{FormationPicker::Delegate::didChangeFormation{}});
}

}  // namespace

Effect<FormationPicker::Action> FormationPicker::reduce(State& state, const Action& action) const {
  if (const auto* picked = std::get_if<selectionChanged>(&action)) return selectFormation(state, picked->type);
  return Effect<Action>::none();
}

PELORA_ACTION_DEFINITION(FormationPickerFeature)
PELORA_STATE_DEFINITION(FormationPickerFeature)

}  // namespace pelora
