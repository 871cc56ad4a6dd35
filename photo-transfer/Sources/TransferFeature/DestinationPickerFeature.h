// The "Copy to Destination" section of the transfer form: the destination
// roots of the chosen preset, one line each with the folder's name and
// path, and a context menu that reveals the folder in the file manager. The
// form fills the list; destinations are edited in the preset settings.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "Coding/Coding.h"
#include "FeatureStore/Effect.h"
#include "RootedPaths/RootedPaths.h"
#include "RootedPaths/RootedPathsCoding.h"

namespace pelora {

struct DestinationPickerFeature {
  struct State {
    // In the preset's order; empty without a preset or destinations.
    std::vector<RootURL> urls;
    PELORA_RECORD(State, urls)
  };

  struct revealInFileManagerButtonTapped {
    RootURL root;
    PELORA_UNLABELLED_CASE(revealInFileManagerButtonTapped, "revealInFileManagerButtonTapped", root)
  };
  using Action = std::variant<revealInFileManagerButtonTapped>;

  // Reveals the root's folder through the `revealInFileManager` dependency.
  Effect<Action> reduce(State& state, const Action& action) const;

  // A destination line's two texts: the folder's name and its full path
  // without a trailing "/", percent escapes decoded.
  struct LabelTexts {
    std::string name;
    std::string path;
    bool operator==(const LabelTexts&) const = default;
  };
  static LabelTexts labelTexts(const RootURL& root);
};

}  // namespace pelora
