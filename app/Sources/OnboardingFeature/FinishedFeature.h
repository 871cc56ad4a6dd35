// The last screen of the first-run flow: a welcome, links to the product's
// web pages, and "Create a Project" beside "Skip" when a projects folder is
// usable, else a single "Continue". The step decides nothing: the flow reads
// its two button actions.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "Coding/Coding.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Effect.h"

namespace pelora {

struct FinishedFeature {
  struct State {
    bool canCreateProject = false;
    PELORA_STATE(State, canCreateProject)
  };

  struct createProjectButtonTapped {
    PELORA_EMPTY_CASE(createProjectButtonTapped, "createProjectButtonTapped")
  };
  // Also what "Continue" sends when no project can be created.
  struct skipButtonTapped {
    PELORA_EMPTY_CASE(skipButtonTapped, "skipButtonTapped")
  };
  struct Action : std::variant<createProjectButtonTapped, skipButtonTapped> {
    PELORA_ACTION(Action)
  };

  // The product's web site, and the query every link of the step carries.
  static constexpr std::string_view productSite = "https://pelora.app";
  static constexpr std::string_view linkQuery = "utm_source=app&utm_content=onboarding";
  // The address of a page of the site ("/method", "/docs/"), with the query.
  static std::string linkAddress(std::string_view path) {
    return std::string(productSite) + std::string(path) + "?" + std::string(linkQuery);
  }

  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora
