#include "DetailEditorFeature/DetailEditorFeature.h"

#include <stop_token>
#include <utility>

#include "DetailEditorFeature/EditListFeature.h"
#include "FeatureStore/Reducer.h"

namespace pelora {

using F = DetailEditorFeature;

F::State::State(std::int64_t projectId, SharedReader<std::optional<ResolvedPhoto>> editableItem,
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

F::State::State(const State&) = default;
F::State::State(State&&) noexcept = default;
F::State& F::State::operator=(const State&) = default;
F::State& F::State::operator=(State&&) noexcept = default;
F::State::~State() = default;

bool F::State::hasUncommittedEdits() const { return editList->hasUncommittedEdits(); }
const CommittedEdits& F::State::lastCommittedEdits() const { return editList->editors.lastCommitted; }

std::optional<RenderConfig> F::State::interactiveRenderConfig() const {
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

// Each distinct value of the photo, the current one first, until cancelled.
Effect<F::Action> observeEditableItem(SharedReader<std::optional<ResolvedPhoto>> item) {
  return Effect<F::Action>::run([item = std::move(item)](Send<F::Action> send, std::stop_token stop) {
    auto stream = item.changes();
    std::stop_callback cancelOnStop(stop, [&stream] { stream.cancel(); });
    std::optional<std::optional<ResolvedPhoto>> last;
    while (auto value = stream.next()) {
      if (last && *last == *value) continue;
      send(F::editableItemChanged{*value});
      last = std::move(value);
    }
  });
}

Effect<F::Action> reduceRoot(F::State& state, const F::Action& action) {
  if (std::holds_alternative<F::task>(action)) return observeEditableItem(state.editableItem);
  if (std::holds_alternative<F::editableItemChanged>(action)) {
    // The edit list reads the photo from its own reader, which already holds
    // the new value; both rebuilds land as one change of the state.
    EditListFeature::State& list = *state.editList;
    list.update();
    list.updateEditors();
  }
  return Effect<F::Action>::none();
}

}  // namespace

Effect<F::Action> F::reduce(State& state, const Action& action) const {
  static const auto body =
      combine(scope<F>(&State::editList, &editList::action, IndirectFeature<EditListFeature>{}),
              scope<F>(&State::looksList, &looksList::action, LooksListFeature{}),
              scope<F>(&State::scopesHeader, &scopesHeader::action, ScopesHeaderFeature{}), reducer<F>(&reduceRoot));
  return body.reduce(state, action);
}

PELORA_ACTION_DEFINITION(DetailEditorFeature)
PELORA_STATE_DEFINITION(DetailEditorFeature)

}  // namespace pelora
