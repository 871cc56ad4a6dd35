// The projects section of a project window's sidebar: the open project,
// the recent projects, and renaming the project.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "Coding/Coding.h"
#include "FeatureStore/Effect.h"
#include "ProjectStorage/ProjectLayout.h"
#include "SharedState/Shared.h"
#include "URL/URL.h"

namespace pelora {

struct ProjectsSidebarFeature {
  struct State {
    std::int64_t projectId = 0;
    SharedReader<std::optional<ProjectLocation>> openedProject =
        SharedReader<std::optional<ProjectLocation>>::constant(std::nullopt);
    // The name being typed while the project is renamed.
    std::optional<std::string> renaming;

    State() = default;
    State(std::int64_t projectId, SharedReader<std::optional<ProjectLocation>> openedProject)
        : projectId(projectId), openedProject(std::move(openedProject)) {}
    PELORA_RECORD(State, projectId, openedProject, renaming)
  };

  struct Delegate {
    struct didRequestOpenProject {
      URL url;
      PELORA_UNLABELLED_CASE(didRequestOpenProject, "didRequestOpenProject", url)
    };
    struct didRequestRenameProject {
      std::string name;
      PELORA_UNLABELLED_CASE(didRequestRenameProject, "didRequestRenameProject", name)
    };
    struct didRequestNewProject {
      PELORA_EMPTY_CASE(didRequestNewProject, "didRequestNewProject")
    };
    struct didRequestOpenProjectsWindow {
      PELORA_EMPTY_CASE(didRequestOpenProjectsWindow, "didRequestOpenProjectsWindow")
    };
    struct didRequestSaveProject {
      PELORA_EMPTY_CASE(didRequestSaveProject, "didRequestSaveProject")
    };
    std::variant<didRequestOpenProject, didRequestRenameProject, didRequestNewProject, didRequestOpenProjectsWindow,
                 didRequestSaveProject>
        value;
    PELORA_SINGLE_VALUE(Delegate, value)
  };
  struct delegate {
    Delegate message;
    PELORA_CASE(delegate, "delegate", message)
  };
  using Action = std::variant<delegate>;

  // The section's own handling is not built yet: every action is taken and
  // changes nothing.
  Effect<Action> reduce(State&, const Action&) const { return Effect<Action>::none(); }
};

}  // namespace pelora
