// The transfer presets pane: every stored transfer preset in name order, a
// stack holding the page of the one preset being edited, the creation of
// "My Transfer" (numbered when taken), the removal of a preset after a
// confirmation, and whether the transfer window opens by itself when a
// camera or card is detected. Each change is written to the settings
// database at once, inside the reducer; the list follows the table.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Coding/Coding.h"
#include "Coding/UUID.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Presentation.h"
#include "FeatureStore/Reducer.h"
#include "FeatureStore/StackState.h"
#include "SettingsFeature/Transfer/TransferPresetFeature.h"
#include "SettingsModel/TransferPreset.h"
#include "SharedFetch/SharedFetch.h"
#include "SharedState/Shared.h"

namespace pelora {

// One page of the stack: one transfer preset opened for editing.
struct TransferPresetRowFeature {
  struct State {
    // The page's identity, from the UUID generator.
    UUID uuid;
    // The record as it was when the page was made; never refreshed.
    TransferPreset preset;
    // The editor; absent until the page is first shown.
    std::optional<TransferPresetFeature::State> settings;
    // The page shows a preset the pane has just created.
    bool isNew = false;

    // A fresh `uuid` unless one is given.
    explicit State(TransferPreset preset, std::optional<UUID> uuid = std::nullopt, bool isNew = false);
    // Copied, moved and destroyed in TransferPresetListFeature.cpp: the editor's subtree compiles there only.
    State(const State&);
    State(State&&) noexcept;
    State& operator=(const State&);
    State& operator=(State&&) noexcept;
    ~State();
    PELORA_STATE(State, uuid, preset, settings, isNew)
  };
  struct settings {
    TransferPresetFeature::Action action;
    bool operator==(const settings&) const = default;
  };
  struct deleteButtonTapped {
    PELORA_EMPTY_CASE(deleteButtonTapped, "deleteButtonTapped")
  };
  struct onAppear {
    PELORA_EMPTY_CASE(onAppear, "onAppear")
  };
  struct Action : std::variant<settings, deleteButtonTapped, onAppear> {
    PELORA_ACTION(Action)
  };

  Effect<Action> reduce(State& state, const Action& action) const;
};

// The pages the stack can hold.
struct TransferPresetListPath {
  using State = std::variant<TransferPresetRowFeature::State>;
  struct preset {
    TransferPresetRowFeature::Action action;
    PELORA_CASE(preset, "preset", action)
  };
  struct Action : std::variant<preset> {
    PELORA_ACTION(Action)
  };

  Effect<Action> reduce(State& state, const Action& action) const;
};

struct TransferPresetListFeature {
  enum class DeleteConfirmationAction { confirmDeleteButtonTapped };
  using DeleteConfirmation = AlertState<DeleteConfirmationAction>;

  struct State {
    // Every stored preset, by name; follows the table.
    SharedFetch<std::vector<TransferPreset>> presets;
    // "openTransferWhenCameraCardDetected", true when never stored; the
    // transfer window holds the same key.
    Shared<bool> openTransferWhenCameraCardDetected;
    // The preset pages above the list; empty shows the list.
    StackState<TransferPresetListPath::State> path;
    Presentation<DeleteConfirmation> deleteConfirmation;
    // The preset the shown confirmation is about.
    std::optional<TransferPreset> pendingDeletionPreset;

    // Starts the query of the presets on the default database.
    State();
    // Copied, moved and destroyed in TransferPresetListFeature.cpp: the editor pages' subtrees compile there only.
    State(const State&);
    State(State&&) noexcept;
    State& operator=(const State&);
    State& operator=(State&&) noexcept;
    ~State();
    PELORA_STATE(State, presets, openTransferWhenCameraCardDetected, path, deleteConfirmation, pendingDeletionPreset)
  };
  struct addPresetButtonTapped {
    PELORA_EMPTY_CASE(addPresetButtonTapped, "addPresetButtonTapped")
  };
  struct newPresetDeepLinkRequested {
    PELORA_EMPTY_CASE(newPresetDeepLinkRequested, "newPresetDeepLinkRequested")
  };
  struct editPresetDeepLinkRequested {
    std::optional<TransferPreset::ID> id;
    PELORA_CASE(editPresetDeepLinkRequested, "editPresetDeepLinkRequested", id)
  };
  struct deletePresetButtonTapped {
    TransferPreset preset;
    PELORA_CASE(deletePresetButtonTapped, "deletePresetButtonTapped", preset)
  };
  struct deleteConfirmation {
    PresentationAction<DeleteConfirmationAction> action;
    PELORA_CASE(deleteConfirmation, "deleteConfirmation", action)
  };
  struct openTransferWhenCameraCardDetectedChanged {
    bool value = false;
    PELORA_CASE(openTransferWhenCameraCardDetectedChanged, "openTransferWhenCameraCardDetectedChanged", value)
  };
  struct path {
    StackAction<TransferPresetListPath::State, TransferPresetListPath::Action> action;
    bool operator==(const path&) const = default;
  };
  struct Action : std::variant<addPresetButtonTapped, newPresetDeepLinkRequested, editPresetDeepLinkRequested,
                               deletePresetButtonTapped, deleteConfirmation, openTransferWhenCameraCardDetectedChanged,
                               path> {
    PELORA_ACTION(Action)
  };

  // "Remove <name>?", "This action cannot be undone.", a destructive
  // "Remove" and "Cancel".
  static DeleteConfirmation deleteConfirmationFor(const TransferPreset& preset);

  Effect<Action> reduce(State& state, const Action& action) const;
};

PELORA_ENUM_TEXTS(TransferPresetListFeature::DeleteConfirmationAction,
                  {confirmDeleteButtonTapped, "confirmDeleteButtonTapped"})

template <>
struct Dumper<TransferPresetRowFeature::settings> {
  static void dump(std::string& out, const TransferPresetRowFeature::settings& a) {
    out += ".settings(";
    dumpInto(out, a.action);
    out += ')';
  }
};
template <>
struct Dumper<TransferPresetListFeature::path> {
  static void dump(std::string& out, const TransferPresetListFeature::path& a) {
    out += ".path(";
    dumpInto(out, a.action);
    out += ')';
  }
};

}  // namespace pelora
