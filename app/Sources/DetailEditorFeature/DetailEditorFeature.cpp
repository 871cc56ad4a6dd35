#include "DetailEditorFeature/DetailEditorFeature.h"

#include <utility>

#include "DetailEditorFeature/EditListFeature.h"
#include "FeatureStore/EachValue.h"
#include "FeatureStore/Reducer.h"

namespace pelora {

using DetailEditor = DetailEditorFeature;

DetailEditor::State::State(std::int64_t projectId, SharedReader<std::optional<ResolvedPhoto>> editableItem,
                Shared<double> sidebarWidth, Shared<double> inspectorWidth, std::shared_ptr<ScopesModel> scopesModel,
                Shared<bool> isScopesExpanded, Shared<ScopeKind> scopeSelection)
    : projectId(projectId),
      editList(EditListFeature::State(projectId, editableItem)),
      looksList(projectId, editableItem),
      scopesHeader(ScopesHeaderFeature::State::make(std::move(scopesModel), std::move(isScopesExpanded),
                                                    std::move(scopeSelection))),
      editableItem(std::move(editableItem)),
      sidebarWidth(std::move(sidebarWidth)),
      inspectorWidth(std::move(inspectorWidth)),
      interactionTracker(pelora::interactionTracker()) {
  editList->update();
  editList->updateEditors();
}

DetailEditor::State::State(const State&) = default;
DetailEditor::State::State(State&&) noexcept = default;
DetailEditor::State& DetailEditor::State::operator=(const State&) = default;
DetailEditor::State& DetailEditor::State::operator=(State&&) noexcept = default;
DetailEditor::State::~State() = default;

bool DetailEditor::State::hasUncommittedEdits() const { return editList->hasUncommittedEdits(); }
CommittedEdits DetailEditor::State::lastCommittedEdits() const { return editList->editors.lastWritten(); }

std::optional<RenderConfig> DetailEditor::State::interactiveRenderConfig() const {
  if (!interactionTracker.get().isInteracting()) return std::nullopt;
  const std::optional<ResolvedPhoto> photo = editableItem.get();
  if (!photo) return std::nullopt;
  // The pipeline follows the stored edit, whatever the panel holds.
  auto descriptor = photo->edits().pipelineDescriptor();
  if (!descriptor) return std::nullopt;
  auto source = photo->imageSourceReference();
  if (!source) return std::nullopt;
  if (!photo->pipelineImageMetadata) return std::nullopt;
  auto edits = editList->effectiveEdits();
  if (!edits) return std::nullopt;
  const auto transform = photo->cameraToSRGBTransform(*edits);
  return RenderConfig{
      .caching = RenderConfig::CachingMode::minimum,
      .pipelineDescriptor = std::move(*descriptor),
      .source = std::move(*source),
      .config = photo->pipelineImageMetadata->renderingConfig(transform),
      .edits = std::move(*edits),
      .isUnavailable = false,
  };
}

namespace {

// Each value of the photo the stream passes on, the current one first, until
// cancelled; no thread is held while it stays as it is. One equal to the
// value followed before is passed on too: the stream keeps only the newest
// value for a busy consumer, so a step stored and undone meanwhile comes back
// as the record followed before, while the panel shows the step.
Effect<DetailEditor::Action> observeEditableItem(SharedReader<std::optional<ResolvedPhoto>> item) {
  return eachValueEffect<DetailEditor::Action>(
      [item = std::move(item)] { return item.changes(); },
      [](std::optional<ResolvedPhoto> value, const Send<DetailEditor::Action>& send) {
        send(DetailEditor::editableItemChanged{std::move(value)});
      });
}

Effect<DetailEditor::Action> reduceRoot(DetailEditor::State& state, const DetailEditor::Action& action) {
  if (std::holds_alternative<DetailEditor::task>(action)) return observeEditableItem(state.editableItem);
  if (std::holds_alternative<DetailEditor::editableItemChanged>(action)) {
    // The edit list reads the photo from its own reader, which already holds
    // the new value; both rebuilds land as one change of the state.
    EditListFeature::State& list = *state.editList;
    list.update();
    list.updateEditors();
  }
  return Effect<DetailEditor::Action>::none();
}

}  // namespace

Effect<DetailEditor::Action> DetailEditor::reduce(State& state, const Action& action) const {
  static const auto body =
      combine(scope<DetailEditor>(&State::editList, &editList::action, IndirectFeature<EditListFeature>{}),
              scope<DetailEditor>(&State::looksList, &looksList::action, LooksListFeature{}),
              scope<DetailEditor>(&State::scopesHeader, &scopesHeader::action, ScopesHeaderFeature{}), reducer<DetailEditor>(&reduceRoot));
  return body.reduce(state, action);
}

PELORA_ACTION_DEFINITION(DetailEditorFeature)
PELORA_STATE_DEFINITION(DetailEditorFeature)

}  // namespace pelora
