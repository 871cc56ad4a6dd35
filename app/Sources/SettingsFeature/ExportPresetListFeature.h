// The export presets pane: every stored preset in name order, a stack of
// pages that each edit one preset, the creation of "New Preset" (numbered
// when taken) and the removal of a preset after a confirmation. Each change
// is written to the settings database at once; the list follows the table.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Coding/Coding.h"
#include "Coding/UUID.h"
#include "Database/Connection.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Presentation.h"
#include "FeatureStore/Reducer.h"
#include "FeatureStore/StackState.h"
#include "SettingsFeature/Export/ExportPresetFeature.h"
#include "SettingsModel/ExportPreset.h"
#include "SharedFetch/SharedFetch.h"

namespace pelora {

// One stored preset as the pane lists it. A row whose settings do not read
// (edited by hand, or written by a later version) keeps only its id, name
// and folder registration, and is not readable: it is listed and can be
// removed, but no editor opens for it, so nothing writes over it.
struct ListedExportPreset {
  ExportPreset preset;
  bool isReadable = true;
  PELORA_RECORD(ListedExportPreset, preset, isReadable)
};

// Every preset ordered by name (byte order), each row read on its own so
// that one unreadable row hides no other.
struct ListedExportPresetsRequest {
  using Value = std::vector<ListedExportPreset>;
  Value fetch(Connection& connection) const;
  bool operator==(const ListedExportPresetsRequest&) const = default;
};
// The preset with `id` read the same way; nothing when there is none.
std::optional<ListedExportPreset> fetchListedExportPreset(Connection& connection, const ExportPreset::ID& id);

// One page of the stack: one export preset opened for editing.
struct ExportPresetRowFeature {
  struct State {
    // The page's identity, from the UUID generator.
    UUID uuid;
    // The record the page was opened with; never refreshed.
    ExportPreset preset;
    // The editor; absent until the page first appears, and always for a
    // preset whose settings do not read.
    std::optional<ExportPresetFeature::State> settings;
    // The page was opened for a preset just created.
    bool isNew = false;
    bool isReadable = true;

    // A fresh `uuid` unless one is given.
    State(ExportPreset preset, bool isNew, std::optional<UUID> uuid = std::nullopt);
    State(const ListedExportPreset& listed, bool isNew, std::optional<UUID> uuid = std::nullopt);
    // Copied, moved and destroyed in ExportPresetListFeature.cpp: the editor's subtree compiles there only.
    State(const State&);
    State(State&&) noexcept;
    State& operator=(const State&);
    State& operator=(State&&) noexcept;
    ~State();
    PELORA_STATE(State, uuid, preset, settings, isNew, isReadable)
  };
  struct deleteButtonTapped {
    PELORA_EMPTY_CASE(deleteButtonTapped, "deleteButtonTapped")
  };
  struct settings {
    ExportPresetFeature::Action action;
    bool operator==(const settings&) const = default;
  };
  struct onAppear {
    PELORA_EMPTY_CASE(onAppear, "onAppear")
  };
  struct Action : std::variant<deleteButtonTapped, settings, onAppear> {
    PELORA_ACTION(Action)
  };

  Effect<Action> reduce(State& state, const Action& action) const;
  // The editor's waiting write, as the page leaves the stack.
  Effect<Action> removalEffect(const State& state) const;
};

// The pages the stack can hold.
struct ExportPresetListPath {
  using State = std::variant<ExportPresetRowFeature::State>;
  struct preset {
    ExportPresetRowFeature::Action action;
    PELORA_CASE(preset, "preset", action)
  };
  struct Action : std::variant<preset> {
    PELORA_ACTION(Action)
  };

  Effect<Action> reduce(State& state, const Action& action) const;
  Effect<Action> removalEffect(const State& state) const;
};

struct ExportPresetListFeature {
  enum class DeleteConfirmationAction { confirmDeleteButtonTapped };
  using DeleteConfirmation = AlertState<DeleteConfirmationAction>;

  struct State {
    // Every stored preset, in name order; follows the table.
    SharedFetch<std::vector<ListedExportPreset>> presets;
    // The editor pages above the list; empty shows the list.
    StackState<ExportPresetListPath::State> path;
    Presentation<DeleteConfirmation> deleteConfirmation;
    // The preset the shown confirmation is about.
    std::optional<ExportPreset> pendingDeletionPreset;

    // Starts the query of the presets on the default database.
    State();
    // Copied, moved and destroyed in ExportPresetListFeature.cpp: the editor pages' subtrees compile there only.
    State(const State&);
    State(State&&) noexcept;
    State& operator=(const State&);
    State& operator=(State&&) noexcept;
    ~State();
    PELORA_STATE(State, presets, path, deleteConfirmation, pendingDeletionPreset)
  };
  struct addPresetButtonTapped {
    PELORA_EMPTY_CASE(addPresetButtonTapped, "addPresetButtonTapped")
  };
  struct deleteConfirmation {
    PresentationAction<DeleteConfirmationAction> action;
    PELORA_CASE(deleteConfirmation, "deleteConfirmation", action)
  };
  struct deletePresetButtonTapped {
    ExportPreset preset;
    PELORA_CASE(deletePresetButtonTapped, "deletePresetButtonTapped", preset)
  };
  struct path {
    StackAction<ExportPresetListPath::State, ExportPresetListPath::Action> action;
    bool operator==(const path&) const = default;
  };
  struct editPresetDeepLinkRequested {
    std::optional<ExportPreset::ID> id;
    PELORA_CASE(editPresetDeepLinkRequested, "editPresetDeepLinkRequested", id)
  };
  struct newPresetDeepLinkRequested {
    PELORA_EMPTY_CASE(newPresetDeepLinkRequested, "newPresetDeepLinkRequested")
  };
  struct Action : std::variant<addPresetButtonTapped, deleteConfirmation, deletePresetButtonTapped, path,
                               editPresetDeepLinkRequested, newPresetDeepLinkRequested> {
    PELORA_ACTION(Action)
  };

  // "Remove %@?" with the name, "This action cannot be undone.", a
  // destructive "Remove" and "Cancel".
  static DeleteConfirmation deleteConfirmationFor(const ExportPreset& preset);

  Effect<Action> reduce(State& state, const Action& action) const;
};

PELORA_ENUM_TEXTS(ExportPresetListFeature::DeleteConfirmationAction,
                  {confirmDeleteButtonTapped, "confirmDeleteButtonTapped"})

template <>
struct Dumper<ExportPresetRowFeature::settings> {
  static void dump(std::string& out, const ExportPresetRowFeature::settings& a) {
    out += ".settings(";
    dumpInto(out, a.action);
    out += ')';
  }
};
template <>
struct Dumper<ExportPresetListFeature::path> {
  static void dump(std::string& out, const ExportPresetListFeature::path& a) {
    out += ".path(";
    dumpInto(out, a.action);
    out += ')';
  }
};

}  // namespace pelora
