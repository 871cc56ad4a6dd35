// The root folders of a Lightroom Classic catalog with whether each is
// found, and the overrides that point a root at another folder on this
// machine: "Locate…" stores one, "Reset" drops it, and each reloads the
// roots. The section that shows it holds one open of the catalog from when
// it is shown until it is hidden; embedders read `mapping` after each of its
// actions to keep the overrides.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "CatalogPicker/Lightroom/LightroomCatalogClient.h"
#include "Coding/Coding.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Effect.h"
#include "LightroomCatalog/LightroomCatalog.h"
#include "URL/URL.h"

namespace pelora {

struct LightroomCatalogMappingFeature {
  struct State {
    LightroomCatalog::Mapping mapping;
    std::vector<LightroomRootLocation> roots;
    // The root whose folder is being chosen.
    std::optional<LightroomCatalog::Root> locating;
    bool isLocating = false;
    // Why the last load of the roots failed.
    std::optional<std::string> failure;

    explicit State(LightroomCatalog::Mapping mapping) : mapping(std::move(mapping)) {}

    // The roots whose folder is not there.
    std::int64_t missingRootCount() const;
    // Whether the mapping overrides the root's recorded folder.
    bool isMapped(const LightroomCatalog::Root& root) const;

    PELORA_STATE(State, mapping, roots, locating, isLocating, failure)
  };

  struct locateButtonTapped {
    LightroomCatalog::Root root;
    bool operator==(const locateButtonTapped&) const = default;
  };
  struct locatingChanged {
    bool isLocating = false;
    bool operator==(const locatingChanged&) const = default;
  };
  // The folder chooser's outcome: the folder, or the error's text.
  struct locationChosen {
    std::variant<URL, std::string> result;
    bool operator==(const locationChosen&) const = default;
  };
  struct resetButtonTapped {
    LightroomCatalog::Root root;
    bool operator==(const resetButtonTapped&) const = default;
  };
  // The roots, or the error's text.
  struct rootsLoaded {
    std::variant<std::vector<LightroomRootLocation>, std::string> result;
    bool operator==(const rootsLoaded&) const = default;
  };
  struct revealInFileManagerButtonTapped {
    LightroomRootLocation location;
    bool operator==(const revealInFileManagerButtonTapped&) const = default;
  };
  // The section came on screen: open the catalog and read its roots.
  struct task {
    bool operator==(const task&) const = default;
  };
  struct Action : std::variant<locateButtonTapped, locatingChanged, locationChosen, resetButtonTapped, rootsLoaded,
                               revealInFileManagerButtonTapped, task> {
    PELORA_ACTION(Action)
  };

  enum class CancelID { load };

  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora
