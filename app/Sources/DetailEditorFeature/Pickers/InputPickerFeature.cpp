/*
 * Offers the decoders available for the shared photo and writes the picked one to its edit row. A
 * change of decoder also needs a new balance context, so a pick first derives that context from
 * the photo's image metadata, moves a copy of the balance to it, and then writes both. If any
 * check or the derivation fails, nothing is written and the parent is not told.
 */
#include "DetailEditorFeature/Pickers/InputPickerFeature.h"

#include <algorithm>

#include "DetailEditorFeature/Pickers/EditRowWrite.h"
#include "FeatureStore/Reducer.h"
#include "IssueReporting/IssueReporting.h"
#include "ProjectModel/Browsing/ResolvedPhoto.h"
#include "ProjectModel/Editing/AssignedValues.h"
#include "ProjectModel/Editing/ComponentColumns.h"
#include "ProjectModel/ProjectEdit.h"

namespace pelora {

using InputPicker = InputPickerFeature;

std::string InputOption::title() const {
  if (type == PipelineInputType::usingCIRAW()) return "Apple RAW";
  if (type == PipelineInputType::usingLibRAW()) return "Pelora RAW";
  return "JPG Image";
}

// Answers in the same way as the formation picker's selection: both build the descriptor from the
// input and formation types together, so the two menus agree on the domain.
std::optional<PipelineInputType> InputPicker::State::selection() const {
  const std::optional<ResolvedPhoto> photo = editableItem.get();
  if (!photo) return std::nullopt;
  const Edits edits = photo->editingComponents().makeEdits();
  const auto descriptor = PipelineDescriptor::make(edits.inputType, edits.formationType);
  if (!descriptor) return std::nullopt;
  if (descriptor->isDisplayDomain()) return PipelineInputType::displayDomainInput();
  return descriptor->inputType();
}

std::vector<InputOption> InputPicker::State::inputOptions() const {
  const std::optional<ResolvedPhoto> photo = editableItem.get();
  if (!photo) return {};
  std::vector<InputOption> options;
  for (const auto& type : photo->availableInputTypes()) options.push_back({type});
  std::sort(options.begin(), options.end());
  return options;
}

namespace {

Effect<InputPicker::Action> selectInput(const InputPicker::State& state, const std::optional<PipelineInputType>& type) {
  if (!type) {
    reportIssue("selected a nil input type");
    return Effect<InputPicker::Action>::none();
  }
  const std::optional<ResolvedPhoto> photo = state.editableItem.get();
  if (!photo || !photo->projectEditId) {
    reportIssue("missing item or id");
    return Effect<InputPicker::Action>::none();
  }
  const auto supported = photo->availableInputTypes();
  if (std::find(supported.begin(), supported.end(), *type) == supported.end()) {
    reportIssue("unsupported input type");
    return Effect<InputPicker::Action>::none();
  }
  // The balance context is built from this metadata, so without it the input cannot be changed,
  // even to a supported type.
  if (!photo->pipelineImageMetadata) {
    reportIssue("could not get pipeline image metadata");
    return Effect<InputPicker::Action>::none();
  }
  const Edits edits = photo->editingComponents().makeEdits();
  const auto transform = photo->cameraToSRGBTransform(EffectiveValue<Edits>(edits, edits.isEnabled, true));
  // Optional only so that it can be declared outside the try; past the catch, which returns, it
  // holds a value.
  std::optional<BalanceContext> context;
  try {
    context = BalanceContext::make(*type, photo->pipelineImageMetadata->renderingConfig(transform));
  } catch (const std::exception&) {
    reportIssue("could not create balance context");
    return Effect<InputPicker::Action>::none();
  }
  // The input type and the balance it implies change in one step.
  BalanceComponent balance = photo->balanceComponent;
  // Works on a local copy; the shared photo is not changed here.
  balance.changeContext(*context);
  // Input type, balance context and balance values go into one UPDATE under one undo step. Written
  // apart, an undo could bring back the old decoder with a balance made for the new one.
  writeEditRow("Change Input", *photo->projectEditId, [&] {
    SQLAssignments set{assign("editsInputType", boundJSON(type))};
    for (auto& a : ProjectEdit::Updates::setBalanceContext(balance.context)) set.push_back(std::move(a));
    for (auto& a : ProjectEdit::Updates::setBalanceValues(balance.values)) set.push_back(std::move(a));
    return set;
  });
  // The write is only queued at this point and reports its own failure, so this message is no
  // proof of success.
  return Effect<InputPicker::Action>::send(InputPicker::delegate{InputPicker::Delegate::didChangeInput{}});
}

}  // namespace

Effect<InputPicker::Action> InputPicker::reduce(State& state, const Action& action) const {
  if (const auto* picked = std::get_if<selectionChanged>(&action)) return selectInput(state, picked->type);
  return Effect<Action>::none();
}

PELORA_ACTION_DEFINITION(InputPickerFeature)
PELORA_STATE_DEFINITION(InputPickerFeature)

}  // namespace pelora
