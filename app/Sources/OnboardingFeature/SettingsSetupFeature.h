// The first step of the first-run flow, "Setup": the projects folder above
// the lens data. "Continue" installs the Lensfun data when the toggle is on
// and nothing was attempted yet, and waits for the installation to end;
// then the step reports whether a project can be created (the projects
// folder is usable). A folder whose status has not arrived yet is waited
// for, up to `folderStatusWait`: on a busy machine the download can fail
// before the folder's first status is known, and a usable folder must not
// read as unusable for that.
#pragma once

#include <chrono>
#include <variant>

#include "Coding/Coding.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Effect.h"
#include "OnboardingFeature/LensfunSetupFeature.h"
#include "OnboardingFeature/ProjectSetupFeature.h"

namespace pelora {

struct SettingsSetupFeature {
  struct State {
    LensfunSetupFeature::State lensfun;
    ProjectSetupFeature::State project;
    // The step is done and reports once the folder's status is known.
    bool awaitsFolderStatus = false;

    State();
    State(const State&);
    State(State&&) noexcept;
    State& operator=(const State&);
    State& operator=(State&&) noexcept;
    ~State();

    // False while the lens data installs, and once the step is done while
    // it waits for the folder's status.
    bool canContinue() const {
      return lensfun.status != LensfunSetupFeature::Status::installing && !awaitsFolderStatus;
    }

    PELORA_STATE(State, lensfun, project, awaitsFolderStatus)
  };

  struct Delegate {
    struct didFinish {
      bool createProject = false;
      PELORA_CASE(didFinish, "didFinish", createProject)
    };
    std::variant<didFinish> value;
    PELORA_SINGLE_VALUE(Delegate, value)
  };

  struct delegate {
    Delegate message;
    PELORA_UNLABELLED_CASE(delegate, "delegate", message)
  };
  struct lensfun {
    LensfunSetupFeature::Action action;
    PELORA_UNLABELLED_CASE(lensfun, "lensfun", action)
  };
  struct project {
    ProjectSetupFeature::Action action;
    PELORA_UNLABELLED_CASE(project, "project", action)
  };
  struct continueButtonTapped {
    PELORA_EMPTY_CASE(continueButtonTapped, "continueButtonTapped")
  };
  // The wait for the folder's status ran out; the step reports what it
  // knows.
  struct folderStatusWaitEnded {
    PELORA_EMPTY_CASE(folderStatusWaitEnded, "folderStatusWaitEnded")
  };
  struct Action : std::variant<delegate, lensfun, project, continueButtonTapped, folderStatusWaitEnded> {
    PELORA_ACTION(Action)
  };

  enum class CancelId { folderStatusWait };
  static constexpr std::chrono::seconds folderStatusWait{10};

  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora
