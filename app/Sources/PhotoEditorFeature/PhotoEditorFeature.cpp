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

// The geometry editor of the photo `item` holds now, following its later
// records; a record of none leaves it on the last photo (the editor goes
// then, and until it does it keeps the photo it was made for).
GeometryEditorFeature::State geometryEditorFor(const SharedReader<std::optional<ResolvedPhoto>>& item) {
  auto last = std::make_shared<ResolvedPhoto>(*item.get());
  return GeometryEditorFeature::State(item.map([last](const std::optional<ResolvedPhoto>& photo) {
    if (photo) *last = *photo;
    return *last;
  }));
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
  if (mode == ProjectMode::develop && !detailEditor) detailEditor = detailEditorFor(editableItem.get());
  if (!editableItem.get())
    cropEditor = std::nullopt;
  else if (mode == ProjectMode::crop && !cropEditor)
    cropEditor = geometryEditorFor(editableItem.reader());
}

Effect<F::Action> F::reduce(State& state, const Action& action) const {
  static const auto body =
      reducer<F>([](State& state, const Action& action) -> Effect<Action> {
        // Each later record of the photo and each later mode of the window
        // that differs from the one before it. The editors first catch up
        // with the mode and record as they are now, which may have moved on
        // since the state was made.
        if (std::holds_alternative<task>(action)) {
          state.syncEditorToMode();
          return Effect<Action>::merge(
              sendLaterChanges<Action>(state.editableItem.reader(),
                                       [](const std::optional<ResolvedPhoto>& item) { return editableItemChanged{item}; }),
              sendLaterChanges<Action>(state.navSession.map([](const NavSession& session) { return session.mode(); }),
                                       [](ProjectMode mode) { return modeChanged{mode}; }));
        }
        // The mode is read from the session as it is now, which a later
        // change may already have moved on from the one reported.
        if (std::holds_alternative<modeChanged>(action)) {
          state.syncEditorToMode();
          return Effect<Action>::none();
        }
        if (const auto* changed = std::get_if<editableItemChanged>(&action)) {
          // A develop editor holding no edits of its own shows the record's.
          if (state.detailEditor && !state.detailEditor->hasUncommittedEdits)
            state.detailEditor->interactiveRenderConfig = detailEditorFor(changed->item).interactiveRenderConfig;
          state.syncEditorToMode();
        }
        return Effect<Action>::none();
      })
          .ifLet(&State::detailEditor, &detailEditor::action, DetailEditorFeature{})
          .ifLet(&State::cropEditor, &cropEditor::action, GeometryEditorFeature{});
  return body.reduce(state, action);
}

PELORA_ACTION_DEFINITION(PhotoEditorFeature)
PELORA_STATE_DEFINITION(PhotoEditorFeature)

}  // namespace pelora
