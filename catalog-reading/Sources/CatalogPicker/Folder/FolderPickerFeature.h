// Picks photos of one folder source to import: made from the folder's root
// and the name the source shows, it ends with `didAdd` and the chosen files,
// or with `didCancel`.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "Coding/Coding.h"
#include "FeatureStore/Effect.h"
#include "RootedPaths/RootedPaths.h"
#include "RootedPaths/RootedPathsCoding.h"

namespace pelora {

struct FolderPickerFeature {
  struct State {
    RootURL root;
    std::string name;

    State(RootURL root, std::string name);
    PELORA_RECORD(State, root, name)
  };

  struct Delegate {
    struct didAdd {
      std::vector<AbsoluteURL> files;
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
