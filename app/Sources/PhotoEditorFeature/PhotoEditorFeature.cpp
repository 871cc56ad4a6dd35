#include "PhotoEditorFeature/PhotoEditorFeature.h"

#include <utility>

#include "Database/DefaultDatabase.h"
#include "FeatureStore/Reducer.h"
#include "FeatureStore/SharedChanges.h"

namespace pelora {

using F = PhotoEditorFeature;

namespace {

// The develop editor over the photo editor's photo, widths and scopes.
DetailEditorFeature::State detailEditorFor(const F::State& state) {
  return DetailEditorFeature::State(state.projectId, state.editableItem.reader(),
                                    state.detailEditorPreferences.field(&DetailEditorPreferences::sidebarWidth),
                                    state.detailEditorPreferences.field(&DetailEditorPreferences::inspectorWidth),
                                    state.scopesModel, state.scopeIsExpanded, state.scopeSelection);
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
      scopesModel(std::move(scopesModel)),
      scopeIsExpanded(pelora::scopeIsExpanded()),
      scopeSelection(pelora::scopeSelection()) {
  syncEditorToMode();
}

void F::State::syncEditorToMode() {
  const ProjectMode mode = navSession.get().mode();
  if (mode == ProjectMode::develop && !detailEditor) detailEditor = detailEditorFor(*this);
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
        // A photo that no longer resolves takes its editors with it; the
        // record as it reads now decides, not the one reported.
        if (std::holds_alternative<editableItemChanged>(action)) {
          if (state.editableItem.get()) {
            state.syncEditorToMode();
          } else {
            state.detailEditor = std::nullopt;
            state.cropEditor = std::nullopt;
          }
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
