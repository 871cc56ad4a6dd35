// The first-run flow: the settings step, then the import sources step, then
// the finished step, each reporting to the flow when it is done. The flow
// carries one fact from the first step to the last (whether a project can
// be created) and reports `didFinish` to the application shell, which shows
// and closes its window. It persists nothing itself.
#pragma once

#include <variant>

#include "Coding/Coding.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Effect.h"
#include "OnboardingFeature/FinishedFeature.h"
#include "OnboardingFeature/ImportSourcesSetupFeature.h"
#include "OnboardingFeature/OnboardingScreen.h"
#include "OnboardingFeature/SettingsSetupFeature.h"

namespace pelora {

struct OnboardingFeature {
  // The step on screen, with its state.
  struct Destination {
    using State = std::variant<SettingsSetupFeature::State, ImportSourcesSetupFeature::State, FinishedFeature::State>;

    struct settings {
      SettingsSetupFeature::Action action;
      PELORA_UNLABELLED_CASE(settings, "settings", action)
    };
    struct importSources {
      ImportSourcesSetupFeature::Action action;
      PELORA_UNLABELLED_CASE(importSources, "importSources", action)
    };
    struct finished {
      FinishedFeature::Action action;
      PELORA_UNLABELLED_CASE(finished, "finished", action)
    };
    struct Action : std::variant<settings, importSources, finished> {
      PELORA_ACTION(Action)
    };

    // The current step's feature; an action of another step reaches none
    // (and is reported).
    Effect<Action> reduce(State& state, const Action& action) const;
  };

  struct State {
    Destination::State destination;
    // What the settings step last reported; handed to the finished step.
    bool canCreateProject = false;

    // A new run: the settings step, nothing reported yet.
    State();
    State(const State&);
    State(State&&) noexcept;
    State& operator=(const State&);
    State& operator=(State&&) noexcept;
    ~State();

    PELORA_STATE(State, destination, canCreateProject)
  };

  struct Delegate {
    struct didFinish {
      bool createProject = false;
      PELORA_CASE(didFinish, "didFinish", createProject)
    };
    using Case = std::variant<didFinish>;
  };

  struct delegate {
    Delegate::Case message;
    PELORA_CASE(delegate, "delegate", message)
  };
  struct destination {
    Destination::Action action;
    PELORA_UNLABELLED_CASE(destination, "destination", action)
  };
  struct Action : std::variant<delegate, destination> {
    PELORA_ACTION(Action)
  };

  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora
