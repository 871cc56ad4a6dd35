// The projects menu at the top of a project window's sidebar: the window's
// project by name, saving it when it has no location yet, revealing and
// renaming it, the recently opened other projects, the projects window and a
// new project.
//
// The feature writes nothing and touches no file: opening, creating, saving
// and renaming are delegate requests to the window's root and its project
// opening, which renames on disk and publishes the new location through
// `openedProject`. Its one effect asks the file manager to reveal the
// project's package.
//
// `recentProjects` is built once, at creation, from the project row as it
// is then: the catalog rows other than this project (by its uuid), ever
// opened, newest first, at most five. Without a project row nothing is
// excluded.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "CatalogDatabase/Schema.h"
#include "Coding/Coding.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Binding.h"
#include "FeatureStore/Effect.h"
#include "ProjectModel/Project.h"
#include "ProjectStorage/ProjectLayout.h"
#include "SharedFetch/SharedFetch.h"
#include "SharedState/Shared.h"
#include "URL/URL.h"

namespace pelora {

class Connection;

struct ProjectsSidebarFeature {
  // The rename prompt while it shows.
  struct RenamingState {
    // The text the prompt starts with.
    std::string name;
    // Why the last name typed was refused, shown in place of the prompt's
    // explanation when it asks again.
    std::optional<std::string> refusal;
    PELORA_RECORD(RenamingState, name, refusal)
  };

  // At most this many recent projects are listed.
  static constexpr std::int64_t recentProjectsLimit = 5;
  // The recent projects other than the project of `projectUUID` (all of
  // them without one).
  static std::vector<CatalogProject> fetchRecentProjects(Connection& connection,
                                                         const std::optional<UUID>& projectUUID);

  struct State {
    std::int64_t projectId = 0;
    SharedReader<std::optional<ProjectLocation>> openedProject =
        SharedReader<std::optional<ProjectLocation>>::constant(std::nullopt);
    // The project's row in the window's database.
    SharedFetch<std::optional<Project>> project{std::optional<Project>()};
    // Read from the catalog; empty until the first result.
    SharedFetch<std::vector<CatalogProject>> recentProjects{std::vector<CatalogProject>()};
    std::optional<RenamingState> renaming;

    State();
    // Reads the project row from the default database at once, then starts
    // the recent projects on the `catalogDatabase` dependency.
    State(std::int64_t projectId, SharedReader<std::optional<ProjectLocation>> openedProject);
    // Made, copied, moved and destroyed in ProjectsSidebarFeature.cpp, not
    // in every unit of the window that holds the menu.
    State(const State&);
    State(State&&) noexcept;
    State& operator=(const State&);
    State& operator=(State&&) noexcept;
    ~State();
    PELORA_STATE(State, projectId, openedProject, project, recentProjects, renaming)
  };

  struct Delegate {
    struct didRequestOpenProject {
      URL url;
      PELORA_UNLABELLED_CASE(didRequestOpenProject, "didRequestOpenProject", url)
    };
    // A trimmed name, not empty, other than the current one.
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
    // Only for a project without a location.
    struct didRequestSaveProject {
      PELORA_EMPTY_CASE(didRequestSaveProject, "didRequestSaveProject")
    };
    std::variant<didRequestOpenProject, didRequestRenameProject, didRequestNewProject, didRequestOpenProjectsWindow,
                 didRequestSaveProject>
        value;
    PELORA_SINGLE_VALUE(Delegate, value)
  };

  struct binding {
    BindingAction<State> action;
    PELORA_CASE(binding, "binding", action)
  };
  struct delegate {
    Delegate message;
    PELORA_CASE(delegate, "delegate", message)
  };
  struct recentProjectButtonTapped {
    CatalogProject::ID id;
    PELORA_UNLABELLED_CASE(recentProjectButtonTapped, "recentProjectButtonTapped", id)
  };
  // The text as typed.
  struct renameConfirmationButtonTapped {
    std::string text;
    PELORA_UNLABELLED_CASE(renameConfirmationButtonTapped, "renameConfirmationButtonTapped", text)
  };
  // The prompt asks again after refusing `name`; sent once the refused
  // prompt has closed.
  struct renameRefused {
    RenamingState renaming;
    PELORA_UNLABELLED_CASE(renameRefused, "renameRefused", renaming)
  };
  struct newProjectButtonTapped {
    PELORA_EMPTY_CASE(newProjectButtonTapped, "newProjectButtonTapped")
  };
  struct recentProjectsButtonTapped {
    PELORA_EMPTY_CASE(recentProjectsButtonTapped, "recentProjectsButtonTapped")
  };
  struct renameProjectButtonTapped {
    PELORA_EMPTY_CASE(renameProjectButtonTapped, "renameProjectButtonTapped")
  };
  struct revealInFileManagerButtonTapped {
    PELORA_EMPTY_CASE(revealInFileManagerButtonTapped, "revealInFileManagerButtonTapped")
  };
  struct saveProjectButtonTapped {
    PELORA_EMPTY_CASE(saveProjectButtonTapped, "saveProjectButtonTapped")
  };
  struct Action : std::variant<binding, delegate, recentProjectButtonTapped, renameConfirmationButtonTapped,
                              renameRefused, newProjectButtonTapped, recentProjectsButtonTapped,
                              renameProjectButtonTapped, revealInFileManagerButtonTapped, saveProjectButtonTapped> {
    PELORA_ACTION(Action)
  };

  Effect<Action> reduce(State& state, const Action& action) const;

 private:
  static Effect<Action> reduceCore(State& state, const Action& action);
};

}  // namespace pelora
