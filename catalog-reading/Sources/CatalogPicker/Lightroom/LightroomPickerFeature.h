// Picks photos of one Lightroom Classic catalog to import: made from the
// catalog's mapping and the name the source shows, it ends with `didAdd` and
// the files of the chosen photos, each with its photo's id, or with
// `didCancel`.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "CatalogPickerModel/CatalogSelection.h"
#include "Coding/Coding.h"
#include "FeatureStore/Effect.h"
#include "LightroomCatalog/LightroomCatalog.h"

namespace pelora {

struct LightroomPickerFeature {
  struct State {
    LightroomCatalog::Mapping catalog;
    std::string name;

    State(LightroomCatalog::Mapping catalog, std::string name);
    PELORA_RECORD(State, catalog, name)
  };

  struct Delegate {
    struct didAdd {
      std::vector<LightroomPhotoFile> files;
      PELORA_UNLABELLED_CASE(didAdd, "didAdd", files)
    };
    struct didCancel {
      PELORA_EMPTY_CASE(didCancel, "didCancel")
    };
    std::variant<didAdd, didCancel> value;
    PELORA_SINGLE_VALUE(Delegate, value)
  };

  struct addButtonTapped {
    PELORA_EMPTY_CASE(addButtonTapped, "addButtonTapped")
  };
  struct cancelButtonTapped {
    PELORA_EMPTY_CASE(cancelButtonTapped, "cancelButtonTapped")
  };
  struct delegate {
    Delegate message;
    PELORA_UNLABELLED_CASE(delegate, "delegate", message)
  };
  using Action = std::variant<addButtonTapped, cancelButtonTapped, delegate>;

  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora
