// The choice of the decoder that develops the photo: the system RAW decoder
// ("Apple RAW"), the LibRaw one ("Pelora RAW") or the system image codecs
// ("JPG Image"). As the formation picker, it keeps nothing of its own; each
// pick is one undoable write of the input type together with the photo's
// balance moved to the new decoder's context, after which the parent hears
// `didChangeInput`.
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

// Equal and hashed by type; ordered by title, as plain strings.
struct InputOption {
  PipelineInputType type;

  std::string title() const;

  friend bool operator==(const InputOption& a, const InputOption& b) { return a.type == b.type; }
  friend bool operator<(const InputOption& a, const InputOption& b) { return a.title() < b.title(); }
  friend bool operator>(const InputOption& a, const InputOption& b) { return b < a; }
  friend bool operator<=(const InputOption& a, const InputOption& b) { return !(b < a); }
  friend bool operator>=(const InputOption& a, const InputOption& b) { return !(a < b); }
  template <class H>
  void hashInto(H& hasher) const {
    hasher.combine(type);
  }
};

struct InputPickerFeature {
  struct State {
    SharedReader<std::optional<ResolvedPhoto>> editableItem;

    // The decoder of the photo's edit: none without a photo or an input,
    // the display-domain input for a display-domain pipeline, else the
    // open-domain decoder.
    std::optional<PipelineInputType> selection() const;
    // The decoders the photo's file was found readable by, by title; none
    // without a photo.
    std::vector<InputOption> inputOptions() const;

    PELORA_STATE(State, editableItem)
  };

  struct Delegate {
    struct didChangeInput {
      PELORA_EMPTY_CASE(didChangeInput, "didChangeInput")
    };
    using Case = std::variant<didChangeInput>;
  };
  struct delegate {
    Delegate::Case message;
    PELORA_UNLABELLED_CASE(delegate, "delegate", message)
  };
  struct selectionChanged {
    std::optional<PipelineInputType> type;
    PELORA_UNLABELLED_CASE(selectionChanged, "selectionChanged", type)
  };
  struct Action : std::variant<delegate, selectionChanged> {
    PELORA_ACTION(Action)
  };

  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora
