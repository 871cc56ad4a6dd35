// The step of the first-run flow that registers where the photographs lie
// today: it embeds the discovery (created with the import sources already
// registered), and on "Continue" writes one import source per ticked
// candidate, all in one transaction, before it reports; "Skip" writes
// nothing.
#pragma once

#include <variant>

#include "CatalogDiscoveryFeature/CatalogDiscoveryFeature.h"
#include "Coding/Coding.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Effect.h"

namespace pelora {

struct ImportSourcesSetupFeature {
  struct State {
    CatalogDiscoveryFeature::State discovery;

    // Reads the registered import sources from the `settingsDatabase`
    // dependency; a failed read is reported and hides nothing.
    State();
    explicit State(CatalogDiscoveryFeature::State discovery) : discovery(std::move(discovery)) {}

    PELORA_STATE(State, discovery)
  };

  struct Delegate {
    struct didFinish {
      PELORA_EMPTY_CASE(didFinish, "didFinish")
    };
    std::variant<didFinish> value;
    PELORA_SINGLE_VALUE(Delegate, value)
  };

  struct continueButtonTapped {
    PELORA_EMPTY_CASE(continueButtonTapped, "continueButtonTapped")
  };
  struct delegate {
    Delegate message;
    PELORA_UNLABELLED_CASE(delegate, "delegate", message)
  };
  struct discovery {
    CatalogDiscoveryFeature::Action action;
    PELORA_UNLABELLED_CASE(discovery, "discovery", action)
  };
  struct skipButtonTapped {
    PELORA_EMPTY_CASE(skipButtonTapped, "skipButtonTapped")
  };
  struct Action : std::variant<continueButtonTapped, delegate, discovery, skipButtonTapped> {
    PELORA_ACTION(Action)
  };

  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora
