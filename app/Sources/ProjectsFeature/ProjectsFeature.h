// The projects window's feature: the projects the catalog knows, filtered by
// a search text and ordered by last opening or by name (both kept as user
// preferences), the status of this machine's projects folder, and the
// window's requests: open, create, rename on disk, move to the Trash, reveal.
//
// The feature only reads the catalog. A rename or a move to the Trash acts on
// the disk; the catalog's upkeep then changes `catalogProjects`, and the rows
// observation brings the change into the list.
//
// `rows` and `configurations` are long-running observations started by
// `task`: each delivers its values as `rowsLoaded` / `configurationsLoaded`.
// Every reload (task, order, direction or search change) replaces the rows
// observation; the configurations observation sends `observeBinding` for its
// first value and whenever the first configuration's binding id changes.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "CatalogDatabase/Schema.h"
#include "Coding/Coding.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Binding.h"
#include "FeatureStore/Presentation.h"
#include "FeatureStore/Reducer.h"
#include "SettingsModel/PathBindingStatus.h"
#include "SettingsModel/ProjectConfiguration.h"
#include "SharedState/Shared.h"
#include "URL/URL.h"

namespace pelora {

class Connection;

// The move to the Trash left the item where it was and gave no reason.
struct MoveToTrashRefused : std::exception {
  URL url;
  explicit MoveToTrashRefused(URL url);
  // "“<last component>” is still where it was."
  const char* what() const noexcept override { return description_.c_str(); }

 private:
  std::string description_;
};

struct ProjectsFeature {
  enum class Order { lastOpened, name };

  struct MovingToTrashState {
    CatalogProject::ID id;
    std::string name;
    PELORA_RECORD(MovingToTrashState, id, name)
  };
  struct RenamingState {
    CatalogProject::ID id;
    std::string name;
    PELORA_RECORD(RenamingState, id, name)
  };

  // The error alert's only button ("OK") sends nothing.
  enum class AlertAction { none };

  struct State {
    Shared<Order> order;
    Shared<bool> isOrderReversed;
    Shared<std::string> searchText;
    // Already filtered and in display order.
    std::vector<CatalogProject> rows;
    // This machine's project configurations; only the first one is used.
    std::vector<ProjectConfiguration> configurations;
    PathBindingStatus pathBindingStatus;
    std::optional<MovingToTrashState> movingToTrash;
    std::optional<RenamingState> renaming;
    Presentation<AlertState<AlertAction>> alert;

    // Reads the three preferences of the current reference cache.
    State();

    // The row of `id`, if `rows` holds it.
    const CatalogProject* row(const CatalogProject::ID& id) const;

    PELORA_STATE(State, order, isOrderReversed, searchText, rows, configurations, pathBindingStatus, movingToTrash,
                  renaming, alert)
  };

  struct Delegate {
    struct didRequestOpenProjectFromFileURL {
      URL url;
      PELORA_CASE(didRequestOpenProjectFromFileURL, "didRequestOpenProjectFromFileURL", url)
    };
    struct didRequestCreateNewProject {
      PELORA_EMPTY_CASE(didRequestCreateNewProject, "didRequestCreateNewProject")
    };
    using Case = std::variant<didRequestOpenProjectFromFileURL, didRequestCreateNewProject>;
  };

  // Success carries the project's id, failure the error's description.
  struct Outcome {
    std::optional<CatalogProject::ID> id;
    std::string errorDescription;
    static Outcome success(CatalogProject::ID id) { return {std::move(id), {}}; }
    static Outcome failure(std::string description) { return {std::nullopt, std::move(description)}; }
    PELORA_RECORD(Outcome, id, errorDescription)
  };

  struct alert {
    PresentationAction<AlertAction> action;
    PELORA_CASE(alert, "alert", action)
  };
  struct binding {
    BindingAction<State> action;
    PELORA_CASE(binding, "binding", action)
  };
  struct delegate {
    Delegate::Case message;
    PELORA_CASE(delegate, "delegate", message)
  };
  struct directionChanged {
    bool isReversed = false;
    PELORA_CASE(directionChanged, "directionChanged", isReversed)
  };
  struct orderChanged {
    Order order = Order::lastOpened;
    PELORA_CASE(orderChanged, "orderChanged", order)
  };
  struct searchTextChanged {
    std::string text;
    PELORA_CASE(searchTextChanged, "searchTextChanged", text)
  };
  struct newProjectButtonTapped {
    PELORA_EMPTY_CASE(newProjectButtonTapped, "newProjectButtonTapped")
  };
  struct observeBinding {
    std::optional<PathBinding::ID> id;
    PELORA_CASE(observeBinding, "observeBinding", id)
  };
  struct pathBindingStatus {
    PathBindingStatus status;
    PELORA_CASE(pathBindingStatus, "pathBindingStatus", status)
  };
  struct projectTapped {
    CatalogProject::ID id;
    PELORA_CASE(projectTapped, "projectTapped", id)
  };
  struct renameProjectButtonTapped {
    CatalogProject::ID id;
    PELORA_CASE(renameProjectButtonTapped, "renameProjectButtonTapped", id)
  };
  struct renameConfirmationButtonTapped {
    std::string text;
    PELORA_CASE(renameConfirmationButtonTapped, "renameConfirmationButtonTapped", text)
  };
  struct renameResult {
    Outcome outcome;
    PELORA_CASE(renameResult, "renameResult", outcome)
  };
  struct moveToTrashButtonTapped {
    CatalogProject::ID id;
    PELORA_CASE(moveToTrashButtonTapped, "moveToTrashButtonTapped", id)
  };
  struct moveToTrashConfirmationButtonTapped {
    PELORA_EMPTY_CASE(moveToTrashConfirmationButtonTapped, "moveToTrashConfirmationButtonTapped")
  };
  struct moveToTrashResult {
    Outcome outcome;
    PELORA_CASE(moveToTrashResult, "moveToTrashResult", outcome)
  };
  struct revealInFileManagerButtonTapped {
    CatalogProject::ID id;
    PELORA_CASE(revealInFileManagerButtonTapped, "revealInFileManagerButtonTapped", id)
  };
  struct showProjectsInFileManagerButtonTapped {
    PELORA_EMPTY_CASE(showProjectsInFileManagerButtonTapped, "showProjectsInFileManagerButtonTapped")
  };
  struct task {
    PELORA_EMPTY_CASE(task, "task")
  };
  // Internal: the observations' values.
  struct rowsLoaded {
    std::vector<CatalogProject> rows;
    PELORA_CASE(rowsLoaded, "rowsLoaded", rows)
  };
  struct configurationsLoaded {
    std::vector<ProjectConfiguration> configurations;
    PELORA_CASE(configurationsLoaded, "configurationsLoaded", configurations)
  };

  struct Action : std::variant<alert, binding, delegate, directionChanged, orderChanged, searchTextChanged, newProjectButtonTapped,
                   observeBinding, pathBindingStatus, projectTapped, renameProjectButtonTapped,
                   renameConfirmationButtonTapped, renameResult, moveToTrashButtonTapped,
                   moveToTrashConfirmationButtonTapped, moveToTrashResult, revealInFileManagerButtonTapped,
                   showProjectsInFileManagerButtonTapped, task, rowsLoaded, configurationsLoaded> {
    PELORA_ACTION(Action)
  };

  enum class CancelID { observeBinding, rows, configurations };

  // The rows query: all columns of `catalogProjects`; with a search text,
  // `displayName COLLATE NOCASE LIKE ?` bound to "%" + text + "%" (no escape
  // character, so "%" and "_" keep their wildcard meaning); ordered by
  //   name:              displayName NOCASE ASC|DESC, id ASC
  //   lastOpened:        lastOpenedAt DESC NULLS LAST, displayName NOCASE ASC, id ASC
  //   lastOpened, rev.:  lastOpenedAt ASC NULLS FIRST, displayName NOCASE ASC, id ASC
  struct RowsQuery {
    Order order = Order::lastOpened;
    bool isOrderReversed = false;
    std::string searchText;
    std::string orderingSQL() const;
    std::vector<CatalogProject> fetch(Connection& connection) const;
    bool operator==(const RowsQuery&) const = default;
  };
  static RowsQuery rowsQuery(const State& state);

  Effect<Action> reduce(State& state, const Action& action) const;

 private:
  static Effect<Action> reduceOwn(State& state, const Action& action);
};

PELORA_ENUM_TEXTS(ProjectsFeature::Order, {lastOpened, "lastOpened"}, {name, "name"})
PELORA_ENUM_TEXTS(ProjectsFeature::AlertAction, {none, "none"})
PELORA_ENUM_TEXTS(ProjectsFeature::CancelID, {observeBinding, "observeBinding"}, {rows, "rows"},
                  {configurations, "configurations"})

namespace SharedReaderKey {
// "projectsListOrder" (default lastOpened), "projectsListOrderIsReversed"
// (default false), "projectsListSearchText" (default empty).
Shared<ProjectsFeature::Order> projectsListOrder();
Shared<bool> projectsListOrderIsReversed();
Shared<std::string> projectsListSearchText();
}  // namespace SharedReaderKey

}  // namespace pelora
