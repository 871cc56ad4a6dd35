// Where a transfer reads from: the memory cards mounted as volumes, the
// connected cameras with their card slots and the folders the photographer
// chose, the chosen source, and the message to the form each time the
// chosen source changes.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Coding/Coding.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Effect.h"
#include "TransferFeature/TransferDumping.h"
#include "SharedState/Shared.h"
#include "TransferCore/SourceRoot.h"
#include "TransferModel/SourceCameraClient.h"
#include "URL/URL.h"
#include "URL/URLCoding.h"

namespace pelora {

struct SourcePickerFeature {
  struct State {
    // The mounted memory cards as last listed; none until the first listing.
    std::optional<std::vector<SourceVolume>> volumes;
    // In the order they were added; only grows.
    std::vector<URL> folders;
    std::vector<ConnectedCamera> cameras;
    // The card slots of each connected camera, by camera id.
    std::map<std::string, std::vector<std::string>> slotNames;
    std::optional<SourceRoot> selection;
    bool isChoosingFolder = false;
    // The "lastUsedTransferSourceFolder" preference.
    Shared<std::optional<URL>> lastUsedFolder;

    // The remembered folder is appended to `folders` unless an equal URL is
    // already there.
    explicit State(std::optional<SourceRoot> selection = std::nullopt, std::vector<URL> folders = {});

    PELORA_STATE(State, volumes, folders, cameras, slotNames, selection, isChoosingFolder, lastUsedFolder)
  };

  struct Delegate {
    // The new selection; none when nothing is chosen any more.
    struct didChangeSource {
      std::optional<SourceRoot> source;
      PELORA_UNLABELLED_CASE(didChangeSource, "didChangeSource", source)
    };
    using Case = std::variant<didChangeSource>;
  };

  struct delegate {
    Delegate::Case message;
    PELORA_UNLABELLED_CASE(delegate, "delegate", message)
  };
  struct Action : std::variant<delegate> {
    PELORA_ACTION(Action)
  };

  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora
