// The choice of how the photo's image is formed: the 2499 rendering
// transform, a custom lookup table, or (for a photo decoded in the display
// domain) no formation. The picker keeps nothing of its own: its options
// and current choice are computed from the shared photo, and each pick is
// one undoable write of the photo's formation type, after which the parent
// hears `didChangeFormation`.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Coding/Coding.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Effect.h"
#include "ProjectModel/Browsing/ResolvedPhoto.h"
#include "PipelineModel/PipelineDescriptor.h"
#include "SharedState/Shared.h"

namespace pelora {

// One choice of the picker: "Pelora 2499", "Custom LUT" or "No Image
// Formation". Equal and hashed by type; ordered by title, as plain strings.
struct FormationOption {
  PipelineFormationType type;

  std::string title() const;

  friend bool operator==(const FormationOption& a, const FormationOption& b) { return a.type == b.type; }
  friend bool operator<(const FormationOption& a, const FormationOption& b) { return a.title() < b.title(); }
  friend bool operator>(const FormationOption& a, const FormationOption& b) { return b < a; }
  friend bool operator<=(const FormationOption& a, const FormationOption& b) { return !(b < a); }
  friend bool operator>=(const FormationOption& a, const FormationOption& b) { return !(a < b); }
  template <class H>
  void hashInto(H& hasher) const {
    hasher.combine(type);
  }
};

struct FormationPickerFeature {
  struct State {
    SharedReader<std::optional<ResolvedPhoto>> editableItem;

    // The formation of the photo's edit as its pipeline uses it: none
    // without a photo or an input, the display-domain type for a
    // display-domain pipeline, else the open-domain formation (2499 when the
    // edit names none).
    std::optional<PipelineFormationType> selection() const;
    // The formations of the pipeline the photo was imported with, by title;
    // none without a photo.
    std::vector<FormationOption> formationOptions() const;

    PELORA_STATE(State, editableItem)
  };

  struct Delegate {
    struct didChangeFormation {
      PELORA_EMPTY_CASE(didChangeFormation, "didChangeFormation")
    };
    using Case = std::variant<didChangeFormation>;
  };
  struct delegate {
    Delegate::Case message;
    PELORA_UNLABELLED_CASE(delegate, "delegate", message)
  };
  struct selectionChanged {
    std::optional<PipelineFormationType> type;
    PELORA_UNLABELLED_CASE(selectionChanged, "selectionChanged", type)
  };
  struct Action : std::variant<delegate, selectionChanged> {
    PELORA_ACTION(Action)
  };

  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora
