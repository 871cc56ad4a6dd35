// The question asked before opening a project whose database was last
// opened by a build of another release channel: it names both channels,
// warns about data loss, and offers "Open Anyway", which hands the inspected
// storage and the policy back to the parent. There is no cancel: the user
// closes the window instead.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "Coding/Coding.h"
#include "DistributionClient/ProjectOpenPolicy.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Reducer.h"
#include "ProjectStorageFeature/StorageValues.h"

namespace pelora {

struct ConfirmOpenFeature {
  struct State {
    InspectedStorage inspectedStorage;
    ProjectOpenPolicy policy;
    PELORA_STATE(State, inspectedStorage, policy)
  };

  struct Delegate {
    struct confirmed {
      InspectedStorage inspectedStorage;
      ProjectOpenPolicy policy;
      PELORA_CASE(confirmed, "confirmed", inspectedStorage, policy)
    };
    using Case = std::variant<confirmed>;
  };

  struct delegate {
    Delegate::Case message;
    PELORA_CASE(delegate, "delegate", message)
  };
  struct openAnywayTapped {
    PELORA_EMPTY_CASE(openAnywayTapped, "openAnywayTapped")
  };
  struct Action : std::variant<delegate, openAnywayTapped> {
    PELORA_ACTION(Action)
  };

  Effect<Action> reduce(State& state, const Action& action) const;

  // The screen's texts. Sentences marked up with "__" pairs around the
  // parts shown in bold.
  static constexpr const char* title = "Pelora Channel Change";
  static constexpr const char* warning =
      "A database backup will be created before opening, but problems can still occur. Make sure you're "
      "comfortable losing data before proceeding. A full backup of the project folder is safest.";
  static constexpr const char* openAnywayTitle = "Open Anyway";
  // "This project was last opened in a __<from> build__ but you are
  // currently running a __<to> build__."; none for any other policy.
  static std::optional<std::string> channelSentence(const ProjectOpenPolicy& policy);
  // "If this <to> build updates the project's database, <from> builds of
  // Pelora may no longer be able to open it."; none unless `from` is beta
  // or release.
  static std::optional<std::string> compatibilitySentence(const ProjectOpenPolicy& policy);
};

}  // namespace pelora
