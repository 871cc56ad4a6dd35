// The develop editor of one photo: the side panel over the photo, with the
// looks column on the left and the edit list under the scopes header on the
// right. It keeps its three children in step with the photo, which it holds
// only as the shared reader of the photo editor's database observation: each
// distinct value of it rebuilds the edit list (the children write every edit
// to the database themselves, and learn of it when the photo changes). It
// writes nothing itself, tells its parent nothing and draws nothing of its
// own.
//
// While a control is being dragged, the window renders the photo and its
// scopes from `interactiveRenderConfig()`, the photo's render request with
// the edits the panel holds, before they reach the database.
//
// The edit list's state and actions are boxed (FeatureStore/Indirect.h): the
// photo editor and the project window include this header, and the edit
// list's rows, stack and layer editors stay out of them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <variant>

#include "Coding/Coding.h"
#include "DetailEditorFeature/EditListFeatureFwd.h"
#include "DetailEditorFeature/LooksListFeature.h"
#include "DetailEditorFeature/ScopesHeaderFeature.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Effect.h"
#include "FeatureStore/Indirect.h"
#include "InteractionTracking/InteractionTracker.h"
#include "PhotoRenderingClient/RenderConfig.h"
#include "ProjectModel/Browsing/ResolvedPhoto.h"
#include "ScopesFeature/ScopesFeature.h"
#include "SharedState/Shared.h"

namespace pelora {

struct CommittedEdits;

struct DetailEditorFeature {
  struct State {
    std::int64_t projectId = 0;
    Indirect<EditListFeature::State> editList;
    LooksListFeature::State looksList;
    ScopesHeaderFeature::State scopesHeader;
    // The photo being edited, as the database observes it; none once it no
    // longer resolves. The same reader as the edit list's and looks list's.
    SharedReader<std::optional<ResolvedPhoto>> editableItem;
    // The widths of the looks column and of the edit list column, in points:
    // the caller's shared values, written by the columns' resize handles.
    Shared<double> sidebarWidth;
    Shared<double> inspectorWidth;
    // The gestures, slider drags and toggles in progress: the application's
    // register.
    Shared<InteractionTracker> interactionTracker;

    // The panel of the project `projectId` over `editableItem`, the edit
    // list filled from the photo; the scopes header shows `scopesModel` and
    // holds `scopeSelection` as its selection and as the scopes' own.
    State(std::int64_t projectId, SharedReader<std::optional<ResolvedPhoto>> editableItem, Shared<double> sidebarWidth,
          Shared<double> inspectorWidth, std::shared_ptr<ScopesModel> scopesModel, Shared<bool> isScopesExpanded,
          Shared<ScopeKind> scopeSelection);
    State(const State&);
    State(State&&) noexcept;
    State& operator=(const State&);
    State& operator=(State&&) noexcept;
    ~State();

    // Whether the layer editors hold values that differ from the ones they
    // last committed.
    bool hasUncommittedEdits() const;
    // What the layer editors last wrote to the photo's edit, or took from it.
    CommittedEdits lastCommittedEdits() const;
    // While an interaction is in progress: the photo's render request with
    // the edits the layer editors hold (pipeline from the stored edit,
    // minimal caching, available). None without an interaction, a photo, a
    // pipeline, an image source, rendering metadata or edits.
    std::optional<RenderConfig> interactiveRenderConfig() const;

    PELORA_STATE(State, projectId, editList, looksList, scopesHeader, editableItem, sidebarWidth, inspectorWidth,
                 interactionTracker)
  };

  // Sent by the observation of `editableItem`; the edit list reads the photo
  // from its own reader, not from here.
  struct editableItemChanged {
    std::optional<ResolvedPhoto> item;
    PELORA_UNLABELLED_CASE(editableItemChanged, "editableItemChanged", item)
  };
  struct editList {
    Indirect<EditListFeature::Action> action;
    PELORA_UNLABELLED_CASE(editList, "editList", action)
  };
  struct looksList {
    LooksListFeature::Action action;
    PELORA_UNLABELLED_CASE(looksList, "looksList", action)
  };
  struct scopesHeader {
    ScopesHeaderFeature::Action action;
    PELORA_UNLABELLED_CASE(scopesHeader, "scopesHeader", action)
  };
  // The view appeared: observes the photo until the view goes.
  struct task {
    PELORA_EMPTY_CASE(task, "task")
  };
  struct Action : std::variant<editableItemChanged, editList, looksList, scopesHeader, task> {
    PELORA_ACTION(Action)
  };

  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora
