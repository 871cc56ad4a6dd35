// The import sources pane: its navigation stack of source editors, and the
// deep link the settings window sends it. The list of sources, their
// statuses, imports and deletion complete this pane.
#pragma once

#include <optional>
#include <variant>

#include "Coding/Coding.h"
#include "FeatureStore/Reducer.h"
#include "FeatureStore/StackState.h"
#include "SettingsFeature/Import/FolderSourceFeature.h"
#include "SettingsFeature/Import/LightroomCatalogSourceFeature.h"
#include "SettingsModel/ImportSource.h"

namespace pelora {

// The editor pages the stack can hold.
struct ImportSourceListPath {
  using State = std::variant<FolderSourceFeature::State, LightroomCatalogSourceFeature::State>;
  struct folder {
    FolderSourceFeature::Action action;
    PELORA_CASE(folder, "folder", action)
  };
  struct lightroomCatalog {
    LightroomCatalogSourceFeature::Action action;
    PELORA_CASE(lightroomCatalog, "lightroomCatalog", action)
  };
  using Action = std::variant<folder, lightroomCatalog>;

  Effect<Action> reduce(State& state, const Action& action) const;
};

struct ImportSourceListFeature {
  struct State {
    // The editor page above the list; empty shows the list.
    StackState<ImportSourceListPath::State> path;
    PELORA_RECORD(State, path)
  };
  struct path {
    StackAction<ImportSourceListPath::State, ImportSourceListPath::Action> action;
    friend bool operator==(const path&, const path&) = default;
  };
  struct editSourceDeepLinkRequested {
    std::optional<ImportSource::ID> id;
    PELORA_CASE(editSourceDeepLinkRequested, "editSourceDeepLinkRequested", id)
  };
  using Action = std::variant<path, editSourceDeepLinkRequested>;

  Effect<Action> reduce(State& state, const Action& action) const;
};

template <>
struct Dumper<ImportSourceListFeature::path> {
  static void dump(std::string& out, const ImportSourceListFeature::path& a) {
    out += ".path(";
    dumpInto(out, a.action);
    out += ')';
  }
};

}  // namespace pelora
