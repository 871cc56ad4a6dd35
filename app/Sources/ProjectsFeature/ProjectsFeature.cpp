/*
 * Turns the projects window's actions into state changes and effects. `task` starts two database
 * observations, one for the rows and one for the configurations, whose values come back as actions
 * and are stored by the same reducer. A change of order, direction or search text writes the
 * preference first and then starts a new rows observation built from it. Rename and move to the
 * Trash run in effects on a copied row and report an `Outcome`; a failure becomes an alert, and
 * the rows change only through the observation. Requests to open or create a project leave as
 * `delegate` actions.
 */
#include "ProjectsFeature/ProjectsFeature.h"

#include <exception>
#include <memory>
#include <optional>
#include <utility>

#include "Concurrency/AsyncStream.h"
#include "Database/Observation.h"
#include "DatabaseTables/TableStatements.h"
#include "Dependencies/Dependencies.h"
#include "FeatureStore/EachValue.h"
#include "IssueReporting/ErrorDescription.h"
#include "IssueReporting/IssueReporting.h"
#include "ProjectStorageClient/Client.h"
#include "SettingsModel/PathBindingsObserverClient.h"
#include "SettingsModel/SettingsDatabase.h"
#include "RevealInFileManager/RevealInFileManager.h"
#include "TrashClient/TrashClient.h"
#include "UnicodeText/UnicodeText.h"

namespace pelora {

namespace {

using Action = ProjectsFeature::Action;

std::string describe(const std::exception_ptr& error) { return describeError(error, "An unknown error occurred."); }

// A fetch observed, as a stream: its first value is fetched where the stream
// is first read, later ones after each commit that touched what it read. Each
// value (or error) comes in order; ending the stream ends the observation.
template <class Value>
struct Observed {
  // Set for a fetched value and empty for an error, so a reader tests this field first.
  std::optional<Value> value;
  std::exception_ptr error;
};

// The delivery function calls its argument in place, so values enter the stream on whichever
// thread the observation delivers them, with no hop to another one.
template <class Value>
AsyncStream<Observed<Value>> observed(const Database& database, std::function<Value(Connection&)> fetch) {
  auto [stream, continuation] = AsyncStream<Observed<Value>>::makeStream();
  // The token is shared because the termination handler below needs it after this function has
  // returned. That handler's copy keeps the observation alive; without it the token would die here
  // and the observation with it.
  auto token = std::make_shared<ObservationToken>();
  *token = ValueObservation<Value>(std::move(fetch))
               .start(
                   database, [](std::function<void()> deliver) { deliver(); },
                   [continuation](const Value& value) { continuation.yield(Observed<Value>{value, nullptr}); },
                   [continuation](std::exception_ptr error) {
                     continuation.yield(Observed<Value>{std::nullopt, std::move(error)});
                   },
                   ObservationScheduling::immediate);
  continuation.onTermination([token](AsyncStreamTermination) { token->cancel(); });
  // A structured binding is not moved implicitly on return, hence the explicit move.
  return std::move(stream);
}

// Follows an observed fetch until the effect is cancelled, holding no thread
// between its values.
template <class Value, class OnValue, class OnError>
Effect<Action> follow(Database (*database)(), std::function<Value(Connection&)> fetch, OnValue onValue,
                      OnError onError) {
  // `database` is a function, not a database, so the dependency is looked up when the stream is
  // made and not when the effect is built.
  return eachValueEffect<Action>([database, fetch] { return observed<Value>(database(), fetch); },
                                 [onValue, onError](Observed<Value> item, const Send<Action>& send) {
                                   // Only `onValue` is given `send`. An error can therefore be
                                   // reported but changes no state, and the rows or configurations
                                   // loaded before it stay.
                                   if (item.value)
                                     onValue(std::move(*item.value), send);
                                   else
                                     onError(item.error);
                                 });
}

// These two are plain functions so that `follow` can take their addresses.
Database catalogDatabase() { return dependency<CatalogDatabaseKey>(); }
Database settingsDatabase() { return dependency<SettingsDatabaseKey>(); }

// The query is a copy of the preferences at this moment, so the effect never reads the state
// later. Callers must set the new order, direction or text before calling this. The shared cancel
// id makes a new search replace the observation of the previous one, which would otherwise go on
// sending rows for the old text.
Effect<Action> reloadRows(const ProjectsFeature::State& state) {
  auto query = ProjectsFeature::rowsQuery(state);
  return follow<std::vector<CatalogProject>>(
             &catalogDatabase, [query](Connection& c) { return query.fetch(c); },
             [](std::vector<CatalogProject> rows, const Send<Action>& send) {
               send(ProjectsFeature::rowsLoaded{std::move(rows)});
             },
             [](std::exception_ptr error) { reportIssue("Loading the projects failed: " + describe(error)); })
      .cancellable(ProjectsFeature::CancelID::rows, true);
}

// Empty both when there is no configuration and when the first one has no binding; callers can't
// tell the two apart.
std::optional<PathBinding::ID> firstBindingID(const std::vector<ProjectConfiguration>& configurations) {
  if (configurations.empty() || !configurations.front().pathBinding) return std::nullopt;
  return configurations.front().pathBinding->id;
}

// Sends the configurations each time, but `observeBinding` only when the first binding id differs
// from the one before. For the ids none, none, A, A, B it is sent for the first, third and fifth
// values.
Effect<Action> observeConfigurations() {
  struct Seen {
    // Needed because `last` starts empty: a first value without a binding would look unchanged,
    // and no `observeBinding` would be sent for it.
    bool first = true;
    std::optional<PathBinding::ID> last;
  };
  // Created per call, so running `task` again starts with `first` set and sends `observeBinding`
  // once more.
  auto seen = std::make_shared<Seen>();  // touched by one value at a time
  AllProjectConfigurations request;
  return follow<std::vector<ProjectConfiguration>>(
             &settingsDatabase, [request](Connection& c) { return request.fetch(c); },
             [seen](std::vector<ProjectConfiguration> configurations, const Send<Action>& send) {
               // Taken before the next line moves the configurations away.
               auto id = firstBindingID(configurations);
               send(ProjectsFeature::configurationsLoaded{std::move(configurations)});
               if (seen->first || id != seen->last) send(ProjectsFeature::observeBinding{id});
               seen->first = false;
               seen->last = id;
             },
             [](std::exception_ptr error) {
               reportIssue("Loading the project configurations failed: " + describe(error));
             })
      .cancellable(ProjectsFeature::CancelID::configurations, true);
}

// Runs inside an effect and turns every exception into a failure text, since the result has to
// travel back as an action. A location that can't be determined is raised as an error here, so it
// takes the same path as a failed rename.
ProjectsFeature::Outcome rename(const CatalogProject& row, const std::string& name) {
  try {
    const auto& storage = dependency<ProjectStorageClient>();
    const URL url = row.currentPackageUrl.url();
    auto location = storage.locateProject(url);
    if (!location) throw UnrecognizedProjectType(url);
    storage.renameProjectLocation(*location, name);
    return ProjectsFeature::Outcome::success(row.id);
  } catch (...) {
    return ProjectsFeature::Outcome::failure(describe(std::current_exception()));
  }
}

// What goes to the Trash is the root that the storage client gives for the package URL, and the
// result is looked up under that same URL.
ProjectsFeature::Outcome moveToTrash(const CatalogProject& row) {
  try {
    const URL item = dependency<ProjectStorageClient>().projectRootURL(row.currentPackageUrl.url());
    TrashResult result = dependency<TrashClient>().moveToTrash({item});
    auto outcome = result.outcomes.find(item);
    if (outcome != result.outcomes.end() &&
        !std::holds_alternative<TrashOutcome::StillOnDisk>(outcome->second.value))
      return ProjectsFeature::Outcome::success(row.id);
    // Reached only when the item has no outcome or is still on disk. The item's own outcome is
    // thus judged before the general error: an item that did leave counts as success even if
    // `error` is set. Without an error to pass on, the refusal supplies the message.
    if (result.error) std::rethrow_exception(result.error);
    throw MoveToTrashRefused(item);
  } catch (...) {
    return ProjectsFeature::Outcome::failure(describe(std::current_exception()));
  }
}

// The button carries no action.
AlertState<ProjectsFeature::AlertAction> errorAlert(std::string title, std::string message) {
  return {std::move(title), std::move(message), {{"OK", ButtonRole::cancel, std::nullopt}}};
}

}  // namespace

// `this->url` matters: the parameter of the same name has already been moved from. The member is
// ready because it is declared before `description_`, and members are initialized in that order.
MoveToTrashRefused::MoveToTrashRefused(URL url)
    : url(std::move(url)), description_("\u201C" + this->url.lastPathComponent() + "\u201D is still where it was.") {}

ProjectsFeature::State::State()
    : order(SharedReaderKey::projectsListOrder()),
      isOrderReversed(SharedReaderKey::projectsListOrderIsReversed()),
      searchText(SharedReaderKey::projectsListSearchText()) {}

// The pointer refers into `rows` and is good only until they are replaced, so effects copy the row
// or its URL. Null means the project has left the list, for instance between opening a prompt and
// confirming it.
const CatalogProject* ProjectsFeature::State::row(const CatalogProject::ID& id) const {
  for (const auto& row : rows)
    if (row.id == id) return &row;
  return nullptr;
}

// Reversing by last opening flips the dates and moves projects without one to the front, but names
// still run A to Z among equal dates. The final `id` fixes the order of rows that tie on
// everything else.
std::string ProjectsFeature::RowsQuery::orderingSQL() const {
  if (order == Order::name)
    return isOrderReversed ? "\"displayName\" COLLATE NOCASE DESC, \"id\" ASC"
                           : "\"displayName\" COLLATE NOCASE ASC, \"id\" ASC";
  return isOrderReversed ? "\"lastOpenedAt\" ASC NULLS FIRST, \"displayName\" COLLATE NOCASE ASC, \"id\" ASC"
                         : "\"lastOpenedAt\" DESC NULLS LAST, \"displayName\" COLLATE NOCASE ASC, \"id\" ASC";
}

// An empty search adds no condition at all. Any other text is bound as a parameter and never
// becomes part of the SQL.
std::vector<CatalogProject> ProjectsFeature::RowsQuery::fetch(Connection& connection) const {
  auto select = Select<CatalogProject>::all();
  if (!searchText.empty()) select = select.where("\"displayName\" COLLATE NOCASE LIKE ?", "%" + searchText + "%");
  return select.orderBy(orderingSQL()).fetchAll(connection);
}

ProjectsFeature::RowsQuery ProjectsFeature::rowsQuery(const State& state) {
  return RowsQuery{state.order.get(), state.isOrderReversed.get(), state.searchText.get()};
}

// The reducer is built once, on the first call, and shared by every later one, so nothing in it
// may depend on a particular instance; `reduceOwn` is static for that reason.
Effect<Action> ProjectsFeature::reduce(State& state, const Action& action) const {
  static const auto body = combine(bindingReducer<ProjectsFeature>(&binding::action),
                                   reducer<ProjectsFeature>(&ProjectsFeature::reduceOwn))
                               .ifLet(&State::alert, &alert::action);
  return body.reduce(state, action);
}

// Branches that return no effect end at the empty one at the bottom, as do `alert`, `binding` and
// `delegate`, which have no branch here.
Effect<Action> ProjectsFeature::reduceOwn(State& state, const Action& action) {
  return std::visit(
      [&](const auto& a) -> Effect<Action> {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, task>) {
          return Effect<Action>::merge(reloadRows(state), observeConfigurations());
        } else if constexpr (std::is_same_v<A, rowsLoaded>) {
          state.rows = a.rows;
        } else if constexpr (std::is_same_v<A, configurationsLoaded>) {
          state.configurations = a.configurations;
        } else if constexpr (std::is_same_v<A, observeBinding>) {
          // Copied because the effect outlives the action. The cancel id lets a new binding's
          // status stream replace the old one, so the former folder stops reporting. An empty id
          // is passed on as well.
          auto id = a.id;
          return eachValueEffect<Action>(
                     [id] { return dependency<PathBindingsObserverClient>().statusStream(id); },
                     [](auto status, const Send<Action>& send) { send(pathBindingStatus{std::move(status)}); })
              .cancellable(CancelID::observeBinding, true);
        } else if constexpr (std::is_same_v<A, pathBindingStatus>) {
          state.pathBindingStatus = a.status;
        } else if constexpr (std::is_same_v<A, orderChanged>) {
          // Must come before `reloadRows`, which reads the order back from the state.
          state.order.set(a.order);
          return reloadRows(state);
        } else if constexpr (std::is_same_v<A, directionChanged>) {
          state.isOrderReversed.set(a.isReversed);
          return reloadRows(state);
        } else if constexpr (std::is_same_v<A, searchTextChanged>) {
          state.searchText.set(a.text);
          return reloadRows(state);
        } else if constexpr (std::is_same_v<A, projectTapped>) {
          if (const auto* row = state.row(a.id))
            return Effect<Action>::send(delegate{Delegate::didRequestOpenProjectFromFileURL{row->currentPackageUrl.url()}});
        } else if constexpr (std::is_same_v<A, newProjectButtonTapped>) {
          return Effect<Action>::send(delegate{Delegate::didRequestCreateNewProject{}});
        } else if constexpr (std::is_same_v<A, renameProjectButtonTapped>) {
          if (const auto* row = state.row(a.id)) state.renaming = RenamingState{row->id, row->metadata.displayName};
        } else if constexpr (std::is_same_v<A, renameConfirmationButtonTapped>) {
          // Cleared before any check, so each way out closes the prompt and a second confirmation
          // finds nothing to do.
          auto renaming = std::exchange(state.renaming, std::nullopt);
          const std::string name = trimmedWhitespace(a.text);
          if (!renaming) return {};
          const auto* row = state.row(renaming->id);
          // Nothing is renamed if the row is gone, the trimmed name is empty, or it equals the
          // current one: " Trip " for a project called "Trip" ends here.
          if (!row || name.empty() || name == row->metadata.displayName) return {};
          // The row is captured by value because `rows` may be replaced while the rename runs.
          return Effect<Action>::run([row = *row, name](Send<Action> send) { send(renameResult{rename(row, name)}); });
        } else if constexpr (std::is_same_v<A, renameResult>) {
          // Success leaves the state alone; the new name arrives with the next `rowsLoaded`.
          if (!a.outcome.id) state.alert = errorAlert("Couldn\u2019t Rename Project", a.outcome.errorDescription);
        } else if constexpr (std::is_same_v<A, moveToTrashButtonTapped>) {
          if (const auto* row = state.row(a.id))
            state.movingToTrash = MovingToTrashState{row->id, row->metadata.displayName};
        } else if constexpr (std::is_same_v<A, moveToTrashConfirmationButtonTapped>) {
          // Taken and cleared in one step, as for renaming, so one prompt starts at most one move.
          auto moving = std::exchange(state.movingToTrash, std::nullopt);
          if (!moving) return {};
          const auto* row = state.row(moving->id);
          if (!row) return {};
          return Effect<Action>::run([row = *row](Send<Action> send) { send(moveToTrashResult{moveToTrash(row)}); });
        } else if constexpr (std::is_same_v<A, moveToTrashResult>) {
          if (!a.outcome.id)
            state.alert = errorAlert("Couldn\u2019t Move Project to Trash", a.outcome.errorDescription);
        } else if constexpr (std::is_same_v<A, revealInFileManagerButtonTapped>) {
          if (const auto* row = state.row(a.id))
            return Effect<Action>::run(
                [url = row->currentPackageUrl.url()](Send<Action>) { dependency<RevealInFileManagerKey>()(url); });
        } else if constexpr (std::is_same_v<A, showProjectsInFileManagerButtonTapped>) {
          if (state.configurations.empty()) return {};
          const auto& configuration = state.configurations.front();
          // The binding's current URL wins; the URL first registered serves only when there is no
          // binding.
          const RootURL& folder = configuration.pathBinding ? configuration.pathBinding->currentUrl
                                                            : configuration.pathRegistration.originalUrl;
          return Effect<Action>::run([url = folder.url()](Send<Action>) { dependency<RevealInFileManagerKey>()(url); });
        }
        return {};
      },
      action);
}

namespace SharedReaderKey {
// The key text is what finds the stored value, so changing it would make the window fall back to
// the default order.
Shared<ProjectsFeature::Order> projectsListOrder() {
  return Shared<ProjectsFeature::Order>(SharedKey::preference("projectsListOrder"), ProjectsFeature::Order::lastOpened);
}
Shared<bool> projectsListOrderIsReversed() {
  return Shared<bool>(SharedKey::preference("projectsListOrderIsReversed"), false);
}
Shared<std::string> projectsListSearchText() {
  return Shared<std::string>(SharedKey::preference("projectsListSearchText"), std::string());
}
}  // namespace SharedReaderKey

PELORA_ACTION_DEFINITION(ProjectsFeature)
PELORA_STATE_DEFINITION(ProjectsFeature)

}  // namespace pelora
