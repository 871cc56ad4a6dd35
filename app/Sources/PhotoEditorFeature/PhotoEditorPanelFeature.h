// The photo editor panel of a project window's inspector: the scopes of the
// photo being edited, the looks and the balance of the targeted photos (the
// working set's photos in the window's working-set scope). Every look and
// balance press, menu command or key press becomes one named undoable write
// made at once inside the reducer ("Set Look", "Step Balance", "Reset
// Adjustments"); what changes on screen follows from the observed queries,
// never from the panel's state.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>
#include <vector>

#include "BalanceModel/BalanceConfigs.h"
#include "Coding/Coding.h"
#include "ColorCubeSource/ColorCubeSource.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Effect.h"
#include "PhotoEditorFeature/PhotoEditorPanelFeatureFwd.h"
#include "PhotoEditorFeature/BalanceKeyMap.h"
#include "ProjectModel/Browsing/ResolvedPhoto.h"
#include "ProjectModel/Browsing/ViewSettings.h"
#include "ProjectModel/LooksList.h"
#include "ProjectModel/WorkingSet/WorkingSet.h"
#include "ProjectModel/WorkingSet/WorkingSetItem.h"
#include "ScopesFeature/ScopesFeature.h"
#include "SettingsModel/PreferenceKeys.h"
#include "SharedFetch/SharedFetch.h"
#include "SharedState/Shared.h"

namespace pelora {

// Compiled once, in ProjectModel's SharedViewSettings.cpp.
PELORA_SHARED_EXTERN(WorkingSetScope)

// The window's view settings held in shared values by many features are
// compiled once, in the modules that own them (ProjectModel, SettingsModel,
// AppWindowFeature).
PELORA_SHARED_EXTERN(NavSession)

class ScopesModel;

// The "Set Look" writes queued and not yet stored, and the look the last of
// them gives the targeted edits (none inside: unknown, after a toggle).
// Shared with the writes' completions on the writer's thread.
struct QueuedPanelLook {
  std::mutex mutex;
  int count = 0;
  std::optional<std::optional<std::int64_t>> look;
};
// Copies share one; every two compare equal, as it is no part of the
// state's value.
struct SharedQueuedPanelLook {
  std::shared_ptr<QueuedPanelLook> value = std::make_shared<QueuedPanelLook>();
  QueuedPanelLook* operator->() const { return value.get(); }
  bool operator==(const SharedQueuedPanelLook&) const { return true; }
};

struct PhotoEditorPanelFeature::State {
  // Its selection is the same "scopeSelection" preference as below.
  ScopesFeature::State scopes;
  // The project's looks; empty until read.
  SharedFetch<LooksList::Value> looks{LooksList::Value::empty};
  // The working set's primary photo, resolved; none until read.
  SharedFetch<std::optional<ResolvedPhoto>> primaryPhoto{std::optional<ResolvedPhoto>()};
  SharedReader<WorkingSet::Value> workingSet = SharedReader<WorkingSet::Value>::constant(WorkingSet::Value::empty);
  // The photos the writes act on: the selection in grid mode, the
  // primary photo in the others.
  SharedReader<WorkingSetScope> workingSetScope = SharedReader<WorkingSetScope>::constant(WorkingSetScope::selected);
  Shared<NavSession> navSession{NavSession()};
  SharedReader<BalanceConfigs> balanceConfigs = SharedReader<BalanceConfigs>::constant(BalanceConfigs::defaultValue());
  Shared<NumberRowMode> numberRowMode{NumberRowMode::preferRatings};
  // Applying the look every targeted photo carries already takes it away.
  Shared<bool> toggleLookOnRepeat{false};
  // The number of selected photos of the working set: the panel's
  // commands and the window's balance keys act only while it is above 0.
  SharedFetch<std::int64_t> targetedItemsCount{std::int64_t{0}};
  // "scopeSelection" and "scopeIsExpanded": the photo editor binds the
  // same preferences, so both places show one choice.
  Shared<ScopeKind> scopeSelection{ScopeKind::histogram};
  Shared<bool> scopeIsExpanded{true};
  SharedQueuedPanelLook queuedLook;

  // A panel that observes nothing and holds its own values; for previews
  // and tests.
  State();
  // The panel of a project window: the looks, the primary photo and the
  // count follow the window's database; the session, the working set and
  // its scope are the window's; the preferences are the user's.
  State(std::int64_t projectId, Shared<NavSession> navSession, SharedReader<WorkingSet::Value> workingSet,
        SharedReader<WorkingSetScope> workingSetScope, std::shared_ptr<ScopesModel> scopesModel);
  // Made, copied, moved and destroyed in PhotoEditorPanelFeature.cpp: the
  // scopes' and looks' values compile there only, not in the units of the
  // window that hold the panel.
  State(const State&);
  State(State&&) noexcept;
  State& operator=(const State&);
  State& operator=(State&&) noexcept;
  ~State();

  // "Next Look" and "Previous Look" can act: a photo is targeted and the
  // project has more than one look to step through.
  bool canStepLooks() const;

  PELORA_STATE(State, scopes, looks, primaryPhoto, workingSet, workingSetScope, navSession, balanceConfigs,
               numberRowMode, toggleLookOnRepeat, targetedItemsCount, scopeSelection, scopeIsExpanded)
};

// The lookup tables the looks render with, in list order (the looks with
// keys first), each once: those of looks whose formation is the lookup
// table's, or that leave the formation to the photo, and name a table.
std::vector<ColorCubeSource> lookTableSources(const LooksList::Value& looks);

// The graphs of the looks that hold a grain node, in list order (the looks
// with keys first): the render service makes their grain ahead.
std::vector<IntermediateGraph> lookGrainGraphs(const LooksList::Value& looks);

struct PhotoEditorPanelFeature::Delegate {
  struct didRequestOpenKeyboardSettings {
    PELORA_EMPTY_CASE(didRequestOpenKeyboardSettings, "didRequestOpenKeyboardSettings")
  };
  std::variant<didRequestOpenKeyboardSettings> value;
  PELORA_SINGLE_VALUE(Delegate, value)
};

// The reset of one balance pair.
struct PhotoEditorPanelFeature::resetBalance {
  BalanceID id = BalanceID::exposure;
  PELORA_UNLABELLED_CASE(resetBalance, "resetBalance", id)
};

struct PhotoEditorPanelFeature::scopes {
  ScopesFeature::Action action;
  PELORA_UNLABELLED_CASE(scopes, "scopes", action)
};

// A scope's button: closes the open scope it shows, else opens on it.
struct PhotoEditorPanelFeature::scopeSelectionButtonTapped {
  ScopeKind kind = ScopeKind::histogram;
  PELORA_UNLABELLED_CASE(scopeSelectionButtonTapped, "scopeSelectionButtonTapped", kind)
};

// The look the project binds to a number-row shortcut.
struct PhotoEditorPanelFeature::setLookCommand {
  LookShortcut shortcut = LookShortcut::one;
  PELORA_UNLABELLED_CASE(setLookCommand, "setLookCommand", shortcut)
};

// No look: back to the base look.
struct PhotoEditorPanelFeature::setLook {
  std::optional<std::int64_t> lookId;
  PELORA_UNLABELLED_CASE(setLook, "setLook", lookId)
};

// From the menus and the window's balance keys (repeats included).
struct PhotoEditorPanelFeature::stepBalanceCommand {
  BalanceID id = BalanceID::exposure;
  BalanceDirection direction = BalanceDirection::up;
  BalanceModifier modifier = BalanceModifier::normal;
  PELORA_CASE(stepBalanceCommand, "stepBalanceCommand", id, direction, modifier)
};

// From the panel's step buttons.
struct PhotoEditorPanelFeature::stepBalance {
  BalanceID id = BalanceID::exposure;
  BalanceDirection direction = BalanceDirection::up;
  BalanceModifier modifier = BalanceModifier::normal;
  PELORA_CASE(stepBalance, "stepBalance", id, direction, modifier)
};

// The balance step made last has been stored, or has failed.
struct PhotoEditorPanelFeature::balanceStepStored {
  PELORA_EMPTY_CASE(balanceStepStored, "balanceStepStored")
};

// The look set last by `setLook` or `setLookCommand` has been stored, or
// has failed (none follows a look command that wrote nothing).
struct PhotoEditorPanelFeature::lookStored {
  PELORA_EMPTY_CASE(lookStored, "lookStored")
};

struct PhotoEditorPanelFeature::delegate {
  Delegate message;
  PELORA_CASE(delegate, "delegate", message)
};

struct PhotoEditorPanelFeature::developButtonTapped {
  PELORA_EMPTY_CASE(developButtonTapped, "developButtonTapped")
};

struct PhotoEditorPanelFeature::keysButtonTapped {
  PELORA_EMPTY_CASE(keysButtonTapped, "keysButtonTapped")
};

struct PhotoEditorPanelFeature::manageLooksButtonTapped {
  PELORA_EMPTY_CASE(manageLooksButtonTapped, "manageLooksButtonTapped")
};

struct PhotoEditorPanelFeature::resetBalanceButtonTapped {
  PELORA_EMPTY_CASE(resetBalanceButtonTapped, "resetBalanceButtonTapped")
};

struct PhotoEditorPanelFeature::scopesExpandedButtonTapped {
  PELORA_EMPTY_CASE(scopesExpandedButtonTapped, "scopesExpandedButtonTapped")
};

struct PhotoEditorPanelFeature::setNextLookCommand {
  PELORA_EMPTY_CASE(setNextLookCommand, "setNextLookCommand")
};

struct PhotoEditorPanelFeature::setPreviousLookCommand {
  PELORA_EMPTY_CASE(setPreviousLookCommand, "setPreviousLookCommand")
};

// The window holds a new list of the project's looks (the panel's keys, or
// develop's list, offer them): the lookup tables those looks render with are
// loaded ahead, off the main thread, so that a look's first press finds its
// table.
struct PhotoEditorPanelFeature::looksShown {
  PELORA_EMPTY_CASE(looksShown, "looksShown")
};

struct PhotoEditorPanelFeature::Action
    : std::variant<resetBalance, scopes, scopeSelectionButtonTapped, setLookCommand, setLook, stepBalanceCommand,
                   stepBalance, delegate, developButtonTapped, keysButtonTapped, manageLooksButtonTapped,
                   resetBalanceButtonTapped, scopesExpandedButtonTapped, setNextLookCommand, setPreviousLookCommand,
                   balanceStepStored, lookStored, looksShown> {
  PELORA_ACTION(Action)
};

}  // namespace pelora
