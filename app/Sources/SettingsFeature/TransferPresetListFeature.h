// The transfer presets pane: its navigation stack of preset pages, and the
// deep links the settings window sends it. The list of presets, the camera
// card preference, adding and deleting presets complete this pane.
#pragma once

#include <optional>
#include <variant>

#include "Coding/Coding.h"
#include "Coding/UUID.h"
#include "FeatureStore/Reducer.h"
#include "FeatureStore/StackState.h"
#include "SettingsModel/TransferPreset.h"

namespace pelora {

// One page of the stack: one transfer preset opened for editing.
struct TransferPresetRowFeature {
  struct State {
    // The page's identity, from the UUID generator.
    UUID uuid;
    // The record as it was when the page was made; never refreshed.
    TransferPreset preset;
    // The page shows a preset the pane has just created.
    bool isNew = false;

    // A fresh `uuid` unless one is given.
    explicit State(TransferPreset preset, std::optional<UUID> uuid = std::nullopt, bool isNew = false);
    PELORA_RECORD(State, uuid, preset, isNew)
  };
  struct deleteButtonTapped {
    PELORA_EMPTY_CASE(deleteButtonTapped, "deleteButtonTapped")
  };
  struct onAppear {
    PELORA_EMPTY_CASE(onAppear, "onAppear")
  };
  using Action = std::variant<deleteButtonTapped, onAppear>;

  Effect<Action> reduce(State& state, const Action& action) const;
};

// The pages the stack can hold.
struct TransferPresetListPath {
  using State = std::variant<TransferPresetRowFeature::State>;
  struct preset {
    TransferPresetRowFeature::Action action;
    PELORA_CASE(preset, "preset", action)
  };
  using Action = std::variant<preset>;

  Effect<Action> reduce(State& state, const Action& action) const;
};

struct TransferPresetListFeature {
  struct State {
    // The preset pages above the list; empty shows the list.
    StackState<TransferPresetListPath::State> path;
    PELORA_RECORD(State, path)
  };
  struct path {
    StackAction<TransferPresetListPath::State, TransferPresetListPath::Action> action;
    friend bool operator==(const path&, const path&) = default;
  };
  struct editPresetDeepLinkRequested {
    std::optional<TransferPreset::ID> id;
    PELORA_CASE(editPresetDeepLinkRequested, "editPresetDeepLinkRequested", id)
  };
  struct newPresetDeepLinkRequested {
    PELORA_EMPTY_CASE(newPresetDeepLinkRequested, "newPresetDeepLinkRequested")
  };
  using Action = std::variant<path, editPresetDeepLinkRequested, newPresetDeepLinkRequested>;

  Effect<Action> reduce(State& state, const Action& action) const;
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
