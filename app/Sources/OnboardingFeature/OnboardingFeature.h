// The first-run flow. Its steps come later; for now the window offers to
// finish, with or without a first project, and says so to its parent.
#pragma once

#include <QWidget>
#include <variant>

#include "Coding/Coding.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Reducer.h"
#include "FeatureStore/Store.h"

namespace pelora {

struct OnboardingFeature {
  struct State {
    PELORA_EMPTY_RECORD(State)
  };

  struct Delegate {
    struct didFinish {
      bool createProject = false;
      PELORA_CASE(didFinish, "didFinish", createProject)
    };
    using Case = std::variant<didFinish>;
  };

  struct finishButtonTapped {
    bool createProject = false;
    PELORA_CASE(finishButtonTapped, "finishButtonTapped", createProject)
  };
  struct delegate {
    Delegate::Case message;
    PELORA_CASE(delegate, "delegate", message)
  };
  struct Action : std::variant<finishButtonTapped, delegate> {
    PELORA_ACTION(Action)
  };

  Effect<Action> reduce(State& state, const Action& action) const;
};

class OnboardingWindowController : public QWidget {
 public:
  using View = StoreView<OnboardingFeature::State, OnboardingFeature::Action>;
  explicit OnboardingWindowController(View store, QWidget* parent = nullptr);

 private:
  View store_;
};

}  // namespace pelora
