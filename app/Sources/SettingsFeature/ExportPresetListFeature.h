// The export presets pane: its navigation stack of preset pages, and the
// deep links the settings window sends it. The list of presets, adding and
// deleting them complete this pane.
#pragma once

#include <optional>
#include <variant>

#include "Coding/Coding.h"
#include "Coding/UUID.h"
#include "FeatureStore/Reducer.h"
#include "FeatureStore/StackState.h"
#include "SettingsFeature/Export/ExportPresetFeature.h"
#include "SettingsModel/ExportPreset.h"

namespace pelora {

// One page of the stack: one export preset opened for editing.
struct ExportPresetRowFeature {
  struct State {
    // The page's identity, from the UUID generator.
    UUID uuid;
    // The record the page was opened with; never refreshed.
    ExportPreset preset;
    // The editor; absent until the page first appears.
    std::optional<ExportPresetFeature::State> settings;
    // The page was opened for a preset just created.
    bool isNew = false;

    // A fresh `uuid` unless one is given.
    State(ExportPreset preset, bool isNew, std::optional<UUID> uuid = std::nullopt);
    PELORA_RECORD(State, uuid, preset, settings, isNew)
  };
  struct deleteButtonTapped {
    PELORA_EMPTY_CASE(deleteButtonTapped, "deleteButtonTapped")
  };
  struct settings {
    ExportPresetFeature::Action action;
    friend bool operator==(const settings&, const settings&) = default;
  };
  struct onAppear {
    PELORA_EMPTY_CASE(onAppear, "onAppear")
  };
  using Action = std::variant<deleteButtonTapped, settings, onAppear>;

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
  using Action = std::variant<preset>;

  Effect<Action> reduce(State& state, const Action& action) const;
  Effect<Action> removalEffect(const State& state) const;
};

struct ExportPresetListFeature {
  struct State {
    // The editor pages above the list; empty shows the list.
    StackState<ExportPresetListPath::State> path;
    PELORA_RECORD(State, path)
  };
  struct path {
    StackAction<ExportPresetListPath::State, ExportPresetListPath::Action> action;
    friend bool operator==(const path&, const path&) = default;
  };
  struct editPresetDeepLinkRequested {
    std::optional<ExportPreset::ID> id;
    PELORA_CASE(editPresetDeepLinkRequested, "editPresetDeepLinkRequested", id)
  };
  struct newPresetDeepLinkRequested {
    PELORA_EMPTY_CASE(newPresetDeepLinkRequested, "newPresetDeepLinkRequested")
  };
  using Action = std::variant<path, editPresetDeepLinkRequested, newPresetDeepLinkRequested>;

  Effect<Action> reduce(State& state, const Action& action) const;
};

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
