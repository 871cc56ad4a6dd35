#include "PhotoEditorFeature/PhotoEditorFeature.h"

#include <utility>

#include "Database/DefaultDatabase.h"
#include "FeatureStore/Reducer.h"
#include "FeatureStore/SharedChanges.h"

namespace pelora {

using F = PhotoEditorFeature;

namespace {

// The develop editor of `item` as the record has it (no edits held yet).
DetailEditorFeature::State detailEditorFor(const std::optional<ResolvedPhoto>& item) {
  DetailEditorFeature::State editor;
  if (item) editor.interactiveRenderConfig = item->renderConfig();
  return editor;
}

}  // namespace

F::State::State(std::int64_t projectId, std::int64_t projectItemId, std::optional<ResolvedPhoto> editableItem,
                Shared<NavSession> navSession, Shared<DetailEditorPreferences> detailEditorPreferences,
                Shared<ZoomSettings> zoomSettings, std::shared_ptr<ScopesModel> scopesModel)
    : projectId(projectId),
      projectItemId(projectItemId),
      editableItem(std::move(editableItem), FetchRequest<std::optional<ResolvedPhoto>>(ResolvedPhotoRequest{projectItemId}),
                   dependency<DefaultDatabaseKey>()),
      navSession(std::move(navSession)),
      detailEditorPreferences(std::move(detailEditorPreferences)),
      zoomSettings(std::move(zoomSettings)),
      scopesModel(std::move(scopesModel)) {
  syncEditorToMode();
}

void F::State::syncEditorToMode() {
  const ProjectMode mode = navSession.get().mode();
  if (mode == ProjectMode::develop) {
    cropEditor = std::nullopt;
    if (!detailEditor) detailEditor = detailEditorFor(editableItem.get());
  } else if (mode == ProjectMode::crop) {
    detailEditor = std::nullopt;
    if (!cropEditor) cropEditor = CropEditorFeature::State{};
  } else {
    detailEditor = std::nullopt;
    cropEditor = std::nullopt;
  }
}

Effect<F::Action> F::reduce(State& state, const Action& action) const {
  static const auto body =
      reducer<F>([](State& state, const Action& action) -> Effect<Action> {
        // Each later record of the photo that differs from the one before it;
        // the record present at the start is the one the editor already has.
        if (std::holds_alternative<task>(action))
          return sendLaterChanges<Action>(state.editableItem.reader(),
                                          [](const std::optional<ResolvedPhoto>& item) { return editableItemChanged{item}; });
        if (const auto* changed = std::get_if<editableItemChanged>(&action)) {
          // A develop editor holding no edits of its own shows the record's.
          if (state.detailEditor && !state.detailEditor->hasUncommittedEdits)
            state.detailEditor->interactiveRenderConfig = detailEditorFor(changed->item).interactiveRenderConfig;
        }
        return Effect<Action>::none();
      })
          .ifLet(&State::detailEditor, &detailEditor::action, DetailEditorFeature{})
          .ifLet(&State::cropEditor, &cropEditor::action, CropEditorFeature{});
  return body.reduce(state, action);
}

}  // namespace pelora
