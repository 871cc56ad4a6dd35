/*
 * Carries one project window through opening, use and closing. An opening request clears the
 * state, locates the project and evaluates the open policy; preparation follows directly, after a
 * backup, or after the user's consent and a backup, and reports through `storageReady`. Success
 * captures the project's dependency values, in which the project child and its effects then run,
 * while failure becomes an error screen, with timed retries when the database is locked or the
 * disk is full. Steps of an opening share the `preparation` cancel id and the long-running effects
 * of an open project share `session`, so a close or a new opening can stop both.
 */
#include "ProjectStorageFeature/ProjectStorageFeature.h"

#include <atomic>
#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>
#include <memory>
#include <utility>

#include "DamagedDatabaseFiles/DamagedDatabaseFiles.h"
#include "DamagedDatabaseFiles/DamagedTrees.h"
#include "Database/DatabaseError.h"
#include "Database/DefaultDatabase.h"
#include "Database/Observation.h"
#include "Dependencies/BuiltinDependencies.h"
#include "FeatureStore/EachValue.h"
#include "ImportClient/ImportClient.h"
#include "IssueReporting/IssueReporting.h"
#include "ProjectModel/Browsing/PhotosLibraryObserver.h"
#include "ProjectModel/ImportBatch.h"
#include "ProjectModel/PipelineResourcesProvider.h"
#include "ProjectModel/Schema/ProjectInstallation.h"
#include "ProjectModel/Schema/ProjectSchemaCheck.h"
#include "ProjectModel/WorkingSet/WorkingSet.h"
#include "ProjectFeature/PendingEdits.h"
#include "ProjectStorageFeature/DefaultLooks.h"
#include "ProjectStorageFeature/OpenPolicy.h"
#include "ProjectStorageFeature/Sidecar.h"
#include "ProjectStorageFeature/StoragePreparation.h"
#include "ToastClient/ToastClient.h"
#include <limits>
#include "Logging/Logger.h"
#include "ProjectStorageClient/Client.h"
#include "SharedFetch/SharedFetch.h"
#include "SettingsModel/ProjectConfiguration.h"
#include "SettingsModel/SettingsDatabase.h"

namespace pelora {

namespace {

using StorageFeature = ProjectStorageFeature;
using Action = StorageFeature::Action;

// A reducer chosen anew for every action from the state and the action: it
// runs the reducer `reader` answers, if any, on the same state and action.
template <class S, class A>
class ReducerReader {
 public:
  using State = S;
  using Action = A;
  using Reader = std::function<std::function<Effect<A>(S&, const A&)>(const S&, const A&)>;
  explicit ReducerReader(Reader reader) : reader_(std::move(reader)) {}
  // The reader sees the state before the chosen reducer changes it. An empty function means that
  // nothing runs for this action; it is tested because calling an empty `std::function` throws.
  Effect<A> reduce(S& state, const A& action) const {
    auto reducer = reader_(state, action);
    if (!reducer) return {};
    return reducer(state, action);
  }

 private:
  Reader reader_;
};

// Expects to be called inside the project's dependency values, as the reader in `reduce` does; the
// scoped reducer itself is built once and holds nothing of a particular project.
Effect<Action> reduceProjectChild(StorageFeature::State& state, const Action& action) {
  static const auto child = scope<StorageFeature>(&StorageFeature::State::project, &StorageFeature::project::action, ConfiguredProject{});
  return child.reduce(state, action);
}

const Logger& projectStorageLogger() {
  static const Logger instance("ProjectStorageFeature");
  return instance;
}

}  // namespace

std::string StorageFeature::StorageError::title() const {
  if (std::holds_alternative<failedToSetupDatabase>(value) || std::holds_alternative<failedToLoadProject>(value) ||
      std::holds_alternative<damagedDatabase>(value) || std::holds_alternative<unusableDatabase>(value))
    return "Failed to Load Project";
  if (std::holds_alternative<waitsToOpen>(value)) return "Waiting to Open Project";
  // Reached by `blocked`, `multipleProjectsInFolder`, `notAProject`, `laterDatabaseFormat` and
  // `missingProjectDatabase`. A case added to the error gets this title as well unless it is
  // tested for above.
  return "Cannot Open Project";
}

std::string StorageFeature::StorageError::description() const {
  return std::visit(
      [](const auto& error) -> std::string {
        using E = std::decay_t<decltype(error)>;
        // The last `else` stands for `missingProjectDatabase`. A new case without a branch of its
        // own would still compile and would show that text, so it needs a branch here.
        if constexpr (std::is_same_v<E, blocked>)
          return "This project was last opened by a newer version of the app. Please update to open it.";
        else if constexpr (std::is_same_v<E, failedToSetupDatabase>)
          return "An error occurred while setting up the project database.";
        else if constexpr (std::is_same_v<E, failedToLoadProject>)
          return "The project could not be loaded.";
        else if constexpr (std::is_same_v<E, multipleProjectsInFolder>)
          return "This folder contains more than one project. Open one of the projects inside it.";
        else if constexpr (std::is_same_v<E, notAProject>)
          return "There is no project at this location.";
        else if constexpr (std::is_same_v<E, damagedDatabase>)
          return "The project's database is damaged: " + error.difference;
        else if constexpr (std::is_same_v<E, unusableDatabase>)
          return "Pelora cannot open the project\u2019s database \u201c" + error.path + "\u201d: " + error.reason + ".";
        else if constexpr (std::is_same_v<E, waitsToOpen>)
          return error.forRoom ? "The disk holding this project is full. The project opens by itself once there is "
                                 "room on it."
                               : "Another program is using this project\u2019s database. The project opens by itself "
                                 "once that program lets go of it.";
        else if constexpr (std::is_same_v<E, laterDatabaseFormat>)
          return "The project\u2019s database was written by a later version of SQLite than this version of Pelora "
                 "reads. Open it with a later version of Pelora.";
        else
          return "This project is missing its database.";
      },
      value);
}

namespace {
// The screen for a failure of opening (what the error carries survives only
// in the log).
StorageFeature::StorageError storageErrorFor(const std::exception_ptr& error) {
  using Error = StorageFeature::StorageError;
  // Rethrows the error to sort it by type. Handlers that recognise it return at once; a
  // `DatabaseError` with another message, and any unknown type, leave the `try` and go on to the
  // lock and room checks below.
  try {
    if (error) std::rethrow_exception(error);
  } catch (const ProjectStorageError& storageError) {
    using Code = ProjectStorageError::Code;
    switch (storageError.code) {
      case Code::missingProjectDatabase: return Error{Error::missingProjectDatabase{}};
      case Code::notAProjectFolder:
      case Code::noProjectPackageInFolder: return Error{Error::notAProject{}};
      case Code::multipleProjectPackagesInFolder: return Error{Error::multipleProjectsInFolder{}};
      // The remaining codes get the general screen straight away, without passing the lock and
      // room checks, so they are not retried.
      default: return Error{Error::failedToLoadProject{}};
    }
  } catch (const UnrecognizedProjectType&) {
    return Error{Error::notAProject{}};
  } catch (const ProjectDatabaseDamagedError& damaged) {
    // The failures whose screens tell what they found: the user can see
    // that the file itself is at fault, and what would put it right.
    return Error{Error::damagedDatabase{damaged.difference()}};
  } catch (const UnusableDatabaseFile& unusable) {
    return Error{Error::unusableDatabase{unusable.path(), unusable.reason()}};
  } catch (const DatabaseError& database) {
    // SQLite's own word for a header whose schema format is a later one's.
    if (database.message().find("unsupported file format") != std::string::npos)
      return Error{Error::laterDatabaseFormat{}};
  } catch (...) {
  }
  // These two answers are the ones that make `storageReady` schedule another try. The flag picks
  // the text: false for a database that is in use, true for a full disk.
  if (isLockedError(error)) return Error{Error::waitsToOpen{false}};
  if (isNoRoomError(error)) return Error{Error::waitsToOpen{true}};
  return Error{Error::failedToLoadProject{}};
}
}  // namespace

StorageFeature::Status statusForError(const std::exception_ptr& error) {
  projectStorageLogger().error("statusForError: %s", errorDescription(error).c_str());
  StorageFeature::Status status;
  status.value = StorageFeature::Status::error{storageErrorFor(error)};
  return status;
}

// The pause doubles with each retry up to a ceiling: 0 gives 1 s, 1 gives 2 s, 2 gives 4 s, and 3
// or more gives 8 s. The clamp also keeps the shift in range, however long a project waits.
std::chrono::milliseconds StorageFeature::openingRetryPause(int retries) {
  return std::chrono::milliseconds(1000) * (1 << std::clamp(retries, 0, 3));
}

std::string errorDescription(const std::exception_ptr& error) {
  // Rethrowing a null `exception_ptr` is undefined behaviour, so it is answered before the `try`.
  if (!error) return "No error.";
  try {
    // The two project errors are caught ahead of `std::exception` so that their own
    // `errorDescription()` is used; the general handler would answer with `what()` if it came
    // first and they derive from it.
    std::rethrow_exception(error);
  } catch (const ProjectStorageError& e) {
    return e.errorDescription();
  } catch (const UnrecognizedProjectType& e) {
    return e.errorDescription();
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "An unknown error occurred.";
  }
}

ObservedProjectsRoot::ObservedProjectsRoot() {
  // The callback captures this handle instead of `this`, so it does not depend on where the object
  // lives when a new root arrives.
  auto value = value_;
  token_ = std::make_shared<ObservationToken>(observeShared(
      dependency<SettingsDatabaseKey>(), DefaultProjectsRoot{}, mainQueueDelivery(),
      [value](const std::optional<RootURL>& root) { value.set(root); },
      // Settings that cannot be read leave the root unknown.
      [](std::exception_ptr) {}));
}

// The parent reducer does nothing of its own; the work is done by `ProjectFeature`, and only while
// `editor` holds a state.
Effect<ConfiguredProject::Action> ConfiguredProject::reduce(State& state, const Action& action) const {
  static const auto body = reducer<ConfiguredProject>([](State&, const Action&) { return Effect<Action>(); })
                               .ifLet(&State::editor, &editor::action, ProjectFeature{});
  return body.reduce(state, action);
}

Effect<StorageFeature::Destination::Action> StorageFeature::Destination::reduce(State& state, const Action& action) const {
  static const auto body = oneOf<Destination>(enumCase(&confirmOpen::action, ConfirmOpenFeature{}));
  return body.reduce(state, action);
}

Effect<Action> StorageFeature::reduce(State& state, const Action& action) const {
  // The project child runs inside the dependency values captured for the
  // open project (its database, undo engine, lookup tables, import client,
  // imports observer, toasts and working set), so the effects it starts
  // capture them too. Without captured values no child runs.
  static const ReducerReader<State, Action> projectChild(
      [](const State& state, const Action&) -> std::function<Effect<Action>(State&, const Action&)> {
        // Decided from the state before the action is handled: the `storageReady` that opens a
        // project still finds no values after a reset, so the child first runs on the action after
        // it.
        if (!state.dependencies) return {};
        // The box is copied into the returned function, which therefore keeps the project's values
        // alive by itself and does not read them from the state it is about to change.
        return [box = *state.dependencies](State& state, const Action& action) {
          return box.run([&]() -> Effect<Action> { return reduceProjectChild(state, action); });
        };
      });
  static const auto body =
      combine(projectChild, reducer<StorageFeature>(&StorageFeature::reduceCore)
                                .ifLet(&State::destination, &destination::action, Destination{}));
  return body.reduce(state, action);
}



// ---------------------------------------------------------------------------
// The core reducer.

namespace {

using CancelID = StorageFeature::CancelID;
using State = StorageFeature::State;
using Delegate = StorageFeature::Delegate;

// Lets a failure met in the reducer take the same road as one met in an effect, so that the error
// screen, the clearing of state and the retry are decided in one place.
Effect<Action> sendFailure(std::exception_ptr error) {
  return Effect<Action>::send(StorageFeature::storageReady{StorageResult<StorageReadyPayload>::failure(std::move(error))});
}

Effect<Action> sendDelegate(Delegate::Case message) { return Effect<Action>::send(StorageFeature::delegate{std::move(message)}); }

// An action of the project window root, as the opening feature sends it.
Action projectAction(ProjectFeature::Action action) {
  return StorageFeature::project{
      ConfiguredProject::editor{PresentationAction<ProjectFeature::Action>::presented(std::move(action))}};
}

// Derives the database reference from the location's package without looking at the disk. That is
// what lets a storage request and its retries skip the inspection.
InspectedStorage inspected(const ProjectLocation& location) {
  return InspectedStorage{ProjectDatabaseReference(location.package()), location};
}

void logResolved(const ProjectLocation& location) {
  std::visit(
      [](const auto& l) {
        using L = std::decay_t<decltype(l)>;
        if constexpr (std::is_same_v<L, ProjectLocation::Folder>)
          projectStorageLogger().info("resolved project to folder at %s", l.folder.url.path().c_str());
        else if constexpr (std::is_same_v<L, ProjectLocation::PackageInFolder>)
          projectStorageLogger().info("resolved project to package in folder at %s", l.package.url.path().c_str());
        else
          projectStorageLogger().info("resolved project to package at %s", l.package.url.path().c_str());
      },
      location.value);
}

// Ends in `storageReady` with the error, unless the effect was cancelled.
template <class F>
void failingToStorageReady(const Send<Action>& send, F&& body) {
  try {
    body();
  } catch (const CancellationError&) {
  } catch (...) {
    // An error that surfaces after cancellation belongs to an abandoned opening. Sent on, it would
    // put an error screen over the opening that replaced it.
    if (!isCancelled()) send(StorageFeature::storageReady{StorageResult<StorageReadyPayload>::failure(std::current_exception())});
  }
}

// Consumes the preparation stream: progress, then the ready payload.
void consumePreparation(const Send<Action>& send, const InspectedStorage& storage, const ProjectOpenPolicy& policy) {
  failingToStorageReady(send, [&] {
    auto stream = preparationStream(storage, policy);
    // `next()` waits for an event and answers nothing at the end of the stream. A ready event does
    // not leave the loop; the stream's end does.
    while (auto event = stream.next()) {
      // Cancellation may have come while `next()` was waiting, so the event it brought is dropped
      // instead of being sent into the state of a newer opening.
      if (isCancelled()) return;
      if (const auto* progress = std::get_if<PreparationEvent::MigrationProgress>(&event->value))
        send(StorageFeature::dataMigrationProgress{progress->fraction});
      else
        send(StorageFeature::storageReady{
            StorageResult<StorageReadyPayload>::success(std::get<PreparationEvent::Ready>(event->value).payload)});
    }
  });
}

// The `true` cancels what already runs under `preparation`, so a second preparation replaces the
// first instead of working on a database beside it. Inspections and policy evaluations leave it
// out.
Effect<Action> prepareEffect(InspectedStorage storage, ProjectOpenPolicy policy) {
  return Effect<Action>::run([storage, policy](Send<Action> send) { consumePreparation(send, storage, policy); })
      .cancellable(CancelID::preparation, true);
}

Effect<Action> backupEffect(InspectedStorage storage, ProjectOpenPolicy policy) {
  return Effect<Action>::run([storage, policy](Send<Action> send) {
           // `failingToStorageReady` swallows the exception after reporting it, so this flag is
           // how the code below learns that the backup was completed. Without it a failed backup
           // would be followed by the upgrade it was meant to precede, and by a second
           // `storageReady`.
           bool backedUp = false;
           failingToStorageReady(send, [&] {
             backupProjectStorage(storage);
             backedUp = true;
           });
           if (backedUp && !isCancelled()) consumePreparation(send, storage, policy);
         })
      .cancellable(CancelID::preparation, true);
}

// Inspections and policy evaluations run under `preparation` too: a late
// answer about a location opened before must not start its preparation
// (and cancel the newer one's).
Effect<Action> inspectionEffect(URL url, bool isPackage) {
  return Effect<Action>::run([url, isPackage](Send<Action> send) {
           using Result = StorageResult<InspectedStorage>;
           try {
             const auto& client = dependency<ProjectStorageClient>();
             ProjectLocation location = isPackage ? client.locateProjectPackage(url) : client.locateProjectFolder(url);
             logResolved(location);
             send(StorageFeature::storageInspected{Result::success(inspected(location))});
           } catch (const CancellationError&) {
           } catch (...) {
             // A failed inspection is sent as `storageInspected`, not as `storageReady`; the
             // reducer turns it into the latter with `sendFailure`.
             send(StorageFeature::storageInspected{Result::failure(std::current_exception())});
           }
         })
      .cancellable(CancelID::preparation);
}

// The root is read by the reducer and handed over by value, so the evaluation keeps to one root
// even if the setting changes meanwhile. The database is read in the effect, which keeps that wait
// out of the reducer.
Effect<Action> policyEffect(InspectedStorage storage, std::optional<RootURL> root) {
  return Effect<Action>::run([storage, root](Send<Action> send) {
           failingToStorageReady(send, [&] {
             auto policy = evaluateOpenPolicy(storage, root);
             send(StorageFeature::policyEvaluated{storage, policy});
           });
         })
      .cancellable(CancelID::preparation);
}

// Runs `body`, reporting its failure as a runtime issue with `message`;
// cancellation is not reported.
template <class F>
void reportingFailures(const std::string& message, F&& body) {
  try {
    body();
  } catch (const CancellationError&) {
  } catch (const std::exception& error) {
    // With the message "storageDidMove" and the error "disk full" the issue reads "storageDidMove:
    // disk full"; with an empty message it reads "disk full".
    reportIssue(message.empty() ? std::string(error.what()) : message + ": " + error.what());
  } catch (...) {
    reportIssue(message.empty() ? std::string("An unknown error occurred.") : message);
  }
}

// The dependency values of an open project: its database and undo engine,
// its lookup tables, import client, imports observer, toasts and working set.
DependencyValues projectDependencies(const Database& writer, std::int64_t projectId) {
  // Starts from the values in force, so whatever is not replaced below reaches the project
  // unchanged.
  DependencyValues values = DependencyValues::current();
  try {
    bootstrapDefaultProjectDatabase(values, writer);
  } catch (const std::exception& error) {
    // The project still opens; undo stays unavailable.
    reportIssue(std::string("The undo engine of the project could not be built: ") + error.what());
  }
  // `bundledLUTURL` is passed along so that a look whose shipped lookup table was stored under
  // another location can find that table in this build's resources.
  values.set<PipelineResourcesProviderClient>(projectPipelineResourcesProvider(writer, bundledLUTURL));
  values.set<ImportClient>(ImportClient::forProject(writer, projectId, std::numeric_limits<std::int64_t>::max(), 2));
  values.set<ImportsObserverProviderClient>(ImportsObserverProviderClient::forDatabase(writer));
  // The toast bus and the working set are made anew for each opening, so they are not shared
  // between two open projects or carried over to a reopened one.
  values.set<ToastClient>(ToastClient::makeBus());
  values.set<WorkingSetClient::Key>(std::make_shared<WorkingSetClient>());
  return values;
}

// Turns a finished preparation into an open window. The order matters: the shared project and view
// settings are filled first, then the dependency values are completed and boxed, and only then is
// the editor state built from both. The effects come last because they use all of these.
Effect<Action> storageReadySuccess(State& state, const StorageReadyPayload& payload) {
  auto writer = dependency<ProjectStorageClient>().getProjectDatabase(payload.preparedStorage.databaseReference);
  // The preparation leaves the open database with the client, and it is looked up here by its
  // reference. Without one the opening ends on an error screen that is not retried, as it does not
  // go through `statusForError`.
  if (!writer) {
    state.status = StorageFeature::Status{StorageFeature::Status::error{
        StorageFeature::StorageError{StorageFeature::StorageError::failedToSetupDatabase{}}}};
    return sendDelegate(Delegate::didFailStorage{});
  }
  state.status = StorageFeature::Status{StorageFeature::Status::idle{}};
  state.preparedStorage = payload.preparedStorage;
  state.openedProject.set(payload.openedProject);
  state.projectedViewSettings.set(ProjectedViewSettings(payload.viewSettings));
  // The window's fetches that meet damage in the project's file tell of it
  // here, once until it is looked at (many fail at once).
  auto [damagedReads, damagedReadsTold] = AsyncStream<std::string>::makeStream();
  auto lookingAtDamage = std::make_shared<std::atomic<bool>>(false);
  DependencyValues values = projectDependencies(*writer, payload.preparedStorage.projectId);
  // Has to be set before the values move into the box below, since the editor and its fetches see
  // what the box holds.
  values.set<DamagedFetchKey>([told = damagedReadsTold, lookingAtDamage](const std::string& damage) {
    // `exchange` answers the old value: when five fetches fail together, the first gets false and
    // tells of the damage, and the other four get true and stay silent.
    if (!lookingAtDamage->exchange(true)) told.yield(damage);
  });
  DependenciesBox box{std::move(values)};
  state.dependencies = box;
  const auto& settings = state.projectedViewSettings;
  state.project = ConfiguredProject::State{};
  // Built inside the box so that whatever the state looks up while it is constructed comes from
  // this project's values and not from the app's.
  state.project.editor = box.run([&] {
    // The editor receives fields of the shared view settings, not copies of their values, so what
    // it changes there is seen by the write-back effect below.
    return ProjectFeature::State(payload.preparedStorage.projectId, state.openedProject, payload.navConfig,
                                 settings.field(&ProjectedViewSettings::navSession),
                                 settings.field(&ProjectedViewSettings::canvasColor),
                                 settings.field(&ProjectedViewSettings::gridColumns),
                                 settings.field(&ProjectedViewSettings::gridMode),
                                 settings.field(&ProjectedViewSettings::zoomSettings),
                                 Shared<AppWindow>(AppWindow::newWindow()),
                                 Shared<std::optional<TargetedDropAction>>(std::optional<TargetedDropAction>()));
  });

  std::vector<Effect<Action>> effects;
  Database database = *writer;
  // A damaged index is made again from its table while the window stays
  // open (the fetches read again once it is written); any other damage
  // opens the project again, which sets the file aside.
  effects.push_back(eachValueEffect<Action>(
      damagedReads, [database, lookingAtDamage](const std::string& damage, const Send<Action>& send) {
        Logger("ProjectStorageFeature").error("A read of the project met damage in its database: %s", damage.c_str());
        // Empty after the attempt means that the indexes were mended and nothing else is wrong. An
        // attempt that throws counts as remaining damage, with both texts kept in the form "damage
        // (error)".
        std::optional<std::string> remaining;
        try {
          remaining = mendDamagedIndexes(database, "ProjectStorageFeature", "project");
        } catch (const std::exception& error) {
          remaining = damage + " (" + error.what() + ")";
        }
        if (remaining) {
          Logger("ProjectStorageFeature").error("The project is opened again for the damage: %s", remaining->c_str());
          // The flag stays true on this path, so further failing fetches of the window that is
          // about to close cannot ask for a second reopening.
          send(StorageFeature::reopenAfterDamage{*remaining});
          return;
        }
        // Only a successful repair arms the reporting again; damage met later is then looked at
        // afresh.
        lookingAtDamage->store(false);
      }));
  auto viewSettings = state.projectedViewSettings;
  // Holds no thread while the settings stay as they are.
  auto writeBack = std::make_shared<std::function<void(const ProjectedViewSettings&)>>();
  // The first function fills `*writeBack` before it hands out the changes, so the second never
  // meets an empty function. The pointer is shared because the two are separate closures that need
  // the same writer.
  effects.push_back(eachValueEffect<Action>(
      [viewSettings, database, writeBack] {
        // Subscribed before the starting form is read, so no change falls between.
        auto changes = viewSettings.changes();
        *writeBack = viewSettingsWriteBack(viewSettings.get().viewSettings(), database);
        return changes;
      },
      [writeBack](const ProjectedViewSettings& value, const Send<Action>&) { (*writeBack)(value); }));
  if (payload.openedProject) {
    UUID uuid = payload.preparedStorage.projectUUID;
    URL packageURL = payload.openedProject->package().fileURL();
    // Runs as an effect because it writes to the catalog and perhaps to the project. When the
    // catalog settles on another UUID, the closure stores it in the project's row, which has id 1,
    // so that both name the project alike. A failure is reported and the project stays open.
    effects.push_back(Effect<Action>::run([uuid, packageURL, database](Send<Action> send) {
      reportingFailures("", [&] {
        auto id = CatalogProject::recordOpen(uuid, packageURL, [&](const UUID& newUUID) {
          database.write([&](Connection& c) { c.execute("UPDATE projects SET uuid = ? WHERE id = 1", newUUID); });
        });
        if (id) send(StorageFeature::catalogIdentityFound{*id});
      });
    }));
  }
  for (const auto& request : state.pendingExternalActions)
    effects.push_back(Effect<Action>::send(projectAction(ProjectFeature::externalActionRequested{request})));
  // Emptied once the requests have become effects; otherwise the next opening in this window would
  // carry them out again.
  state.pendingExternalActions.clear();
  effects.push_back(sendDelegate(Delegate::didPrepareStorage{payload.preparedStorage.databaseReference}));
  // An effect keeps the dependency values in which it is made. Made outside the box, these two
  // would look up the observers of the app instead of those of the project.
  box.run([&] {
    effects.push_back(Effect<Action>::run([](Send<Action>) { dependency<ImportsObserverClient>().run(); }));
    effects.push_back(Effect<Action>::run([](Send<Action>) { dependency<PhotosLibraryObserverClient>().run(); }));
  });
  // All of the above share one id, so `cancelAll` ends the observers and the write-back together,
  // and the `true` makes a later opening replace an earlier session's effects.
  return Effect<Action>::merge(std::move(effects)).cancellable(CancelID::session, true);
}

// A new try of a project that waits to open, a pause from now; cancelled
// with the opening (another location asked for, the window closed).
Effect<Action> retryOpeningEffect(std::chrono::milliseconds pause) {
  return Effect<Action>::run([pause](Send<Action> send, std::stop_token stop) {
           std::mutex mutex;
           std::condition_variable_any stopped;
           std::unique_lock lock(mutex);
           // The predicate is never true and nothing notifies the variable, so the wait ends
           // either when the pause is over or when a stop is requested. `stop_requested()` tells
           // the two apart. A plain sleep would hold its thread to the end of the pause after a
           // cancellation.
           if (stopped.wait_for(lock, stop, pause, [] { return false; }) || stop.stop_requested()) return;
           send(StorageFeature::retryOpening{});
         })
      .cancellable(CancelID::preparation);
}

// Clears the state alone: it neither writes pending edits nor closes a database, which is the work
// of `closeStorage`. `pendingExternalActions` is left as it is, so requests that arrive ahead of
// the opening are still carried out after it.
void resetForOpening(State& state) {
  state.status = StorageFeature::Status{StorageFeature::Status::loading{}};
  state.preparedStorage.reset();
  state.openedProject.set(std::nullopt);
  state.dependencies.reset();
  state.project = ConfiguredProject::State{};
}

Effect<Action> cancelAll() {
  return Effect<Action>::merge(Effect<Action>::cancel(CancelID::preparation), Effect<Action>::cancel(CancelID::session));
}

// The new name of a rename request of the projects sidebar, if `action` is one.
std::optional<std::string> renameRequest(const StorageFeature::project& action) {
  // Unwraps one layer at a time: project window, presented action, projects sidebar, its delegate
  // message, rename request. Any other action at any layer gives nothing, which is the usual
  // outcome, since every action of the project passes through here.
  const auto* editor = std::get_if<ConfiguredProject::editor>(&action.action);
  if (!editor || !editor->action.presentedAction()) return std::nullopt;
  const auto* projects = std::get_if<ProjectFeature::projects>(editor->action.presentedAction());
  if (!projects) return std::nullopt;
  const auto* delegate = std::get_if<ProjectsSidebarFeature::delegate>(&projects->action);
  if (!delegate) return std::nullopt;
  const auto* rename =
      std::get_if<ProjectsSidebarFeature::Delegate::didRequestRenameProject>(&delegate->message.value);
  if (!rename) return std::nullopt;
  return rename->name;
}

// Precondition: `state.dependencies` is set, as it is dereferenced unchecked; the
// `writeProjectMetadata` branch tests it first.
Effect<Action> metadataUpkeep(const State& state) {
  auto openedProject = state.openedProject;
  return state.dependencies->run([&] {
    return Effect<Action>::run([openedProject](Send<Action> send) {
      // Looked up when the effect runs, yet it yields the project's database, because the effect
      // was made inside the project's values.
      Database database = dependency<DefaultDatabaseKey>();
      auto clock = dependency<ContinuousClockKey>();
      runObservedProjectMetadataUpkeep(database, clock, openedProject,
                                       [&] { send(StorageFeature::didWriteProjectMetadata{}); });
    });
  });
}

}  // namespace

// Handles what concerns the storage itself. Work that may wait is returned as an effect, whose
// answer comes back as another action; closing is the exception, as its writes must be finished
// before the state is cleared.
Effect<Action> StorageFeature::reduceCore(State& state, const Action& action) {
  return std::visit(
      [&](const auto& a) -> Effect<Action> {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, openURL>) {
          resetForOpening(state);
          state.openingURL = a.url;
          state.openingIsPackage = a.isPackage;
          // Just one of `openingURL` and `openingRequest` is kept, since `retryOpening` prefers
          // the request: a leftover one would make it retry the wrong project.
          state.openingRequest.reset();
          state.openingRetries = 0;
          // The cancellation stands before the inspection because both concern `preparation`; the
          // other way round it could end the inspection just started.
          return Effect<Action>::merge(cancelAll(), inspectionEffect(a.url, a.isPackage));
        } else if constexpr (std::is_same_v<A, retryOpening>) {
          // Only a project that still waits; the screen keeps saying why.
          const auto* failed = std::get_if<Status::error>(&state.status.value);
          // A timer may fire after the screen has changed, for instance once another error has
          // replaced the waiting one; its retry is then ignored.
          if (!failed || !std::holds_alternative<StorageError::waitsToOpen>(failed->storageError.value)) return {};
          // Counted before the new try, so the pauses grow: the first failure waits 1 s with a
          // count of 0, and if this try fails as well, the next wait is 2 s with a count of 1.
          ++state.openingRetries;
          // A request already names its location and goes straight to the policy, whereas a URL is
          // inspected again, as what lies there may have changed during the wait.
          if (state.openingRequest)
            return Effect<Action>::send(
                storageInspected{StorageResult<InspectedStorage>::success(inspected(state.openingRequest->location))});
          if (state.openingURL) return inspectionEffect(*state.openingURL, state.openingIsPackage);
          return {};
        } else if constexpr (std::is_same_v<A, storageRequest>) {
          resetForOpening(state);
          state.openingURL.reset();
          state.openingRequest = a.request;
          state.openingRetries = 0;
          return Effect<Action>::merge(
              cancelAll(), Effect<Action>::send(storageInspected{
                               StorageResult<InspectedStorage>::success(inspected(a.request.location))}));
        } else if constexpr (std::is_same_v<A, storageInspected>) {
          if (!a.result.isSuccess()) return sendFailure(a.result.error);
          // A default root that is not known is passed on as nothing. A project without history is
          // then taken for one of the release channel, wherever it lies.
          return policyEffect(*a.result.value, state.defaultProjectsRoot.get());
        } else if constexpr (std::is_same_v<A, policyEvaluated>) {
          return std::visit(
              [&](const auto& verdict) -> Effect<Action> {
                using V = std::decay_t<decltype(verdict)>;
                if constexpr (std::is_same_v<V, ProjectOpenPolicy::Proceed>) {
                  return prepareEffect(a.inspectedStorage, a.policy);
                } else if constexpr (std::is_same_v<V, ProjectOpenPolicy::MigrateWithBackup>) {
                  return backupEffect(a.inspectedStorage, a.policy);
                } else if constexpr (std::is_same_v<V, ProjectOpenPolicy::ConfirmChannelChange>) {
                  // No effect runs while the question is on screen. The state of the question
                  // carries the inspected storage and the policy, so the opening can go on from
                  // there without repeating either step.
                  state.status = Status{Status::idle{}};
                  state.destination = Destination::State{ConfirmOpenFeature::State{a.inspectedStorage, a.policy}};
                  return {};
                } else {
                  // Set directly instead of through `storageReady`, as there is no exception to
                  // translate; a blocked project is not retried.
                  state.status = Status{Status::error{StorageError{StorageError::blocked{a.policy}}}};
                  return sendDelegate(Delegate::didFailStorage{});
                }
              },
              a.policy.value);
        } else if constexpr (std::is_same_v<A, destination>) {
          const auto* presented = a.action.presentedAction();
          // A dismissal carries no presented action and changes nothing here; the opening goes on
          // only with a confirmation.
          if (!presented) return {};
          const auto& confirm = std::get<Destination::confirmOpen>(*presented);
          const auto* message = std::get_if<ConfirmOpenFeature::delegate>(&confirm.action);
          if (!message) return {};
          const auto& confirmed = std::get<ConfirmOpenFeature::Delegate::confirmed>(message->message);
          state.destination.reset();
          state.status = Status{Status::loading{}};
          // Consent to a change of channel leads to a backup first, as an upgrade does, and only
          // then to the preparation.
          return backupEffect(confirmed.inspectedStorage, confirmed.policy);
        } else if constexpr (std::is_same_v<A, dataMigrationProgress>) {
          state.status = Status{Status::migrating{a.fraction}};
          return {};
        } else if constexpr (std::is_same_v<A, storageReady>) {
          if (a.result.isSuccess()) return storageReadySuccess(state, *a.result.value);
          state.status = statusForError(a.result.error);
          state.preparedStorage.reset();
          state.openedProject.set(std::nullopt);
          state.project = ConfiguredProject::State{};
          state.destination.reset();
          // Cannot throw, because `statusForError` answers an error status for whatever it is
          // given.
          const auto& failed = std::get<Status::error>(state.status.value);
          // The delegate hears of the failure at every unsuccessful try, including the retries,
          // while the screen goes on showing why the project waits.
          if (std::holds_alternative<StorageError::waitsToOpen>(failed.storageError.value))
            return Effect<Action>::merge(sendDelegate(Delegate::didFailStorage{}),
                                         retryOpeningEffect(openingRetryPause(state.openingRetries)));
          return sendDelegate(Delegate::didFailStorage{});
        } else if constexpr (std::is_same_v<A, externalActionRequested>) {
          // Without an editor there is nobody to receive the request, so it is kept until
          // `storageReadySuccess` passes it on.
          if (!state.project.editor) {
            state.pendingExternalActions.push_back(a.request);
            return {};
          }
          return Effect<Action>::send(projectAction(ProjectFeature::externalActionRequested{a.request}));
        } else if constexpr (std::is_same_v<A, reopenAfterDamage>) {
          const auto opened = state.openedProject.get();
          if (!opened || !state.preparedStorage) return {};
          // Taken before the close below, which clears `openedProject`.
          const URL url = opened->package().fileURL();
          // As a close of the window does: what it holds unwritten is
          // written first (what the damage refuses is kept by the salvage
          // no better than it would be now).
          auto closing = reduceCore(state, closeStorage{});
          // The close has already taken place within this action by the time `openURL` arrives, so
          // the new opening does not find the old connection in use. The `true` says that the URL
          // is that of a package, whichever way the project was first opened.
          return Effect<Action>::merge(std::move(closing), Effect<Action>::send(openURL{url, true}));
        } else if constexpr (std::is_same_v<A, pasteCommand>) {
          if (!state.project.editor) return {};
          return Effect<Action>::send(projectAction(ProjectFeature::pasteCommand{}));
        } else if constexpr (std::is_same_v<A, project>) {
          auto name = renameRequest(a);
          // Other actions of the project are left to the child reducer; of these, only a rename
          // moves the package and so concerns the storage.
          if (!name) return {};
          auto location = state.openedProject.get();
          if (!location) return {};
          return Effect<Action>::run([location = *location, name = *name](Send<Action> send) {
            try {
              const auto& client = dependency<ProjectStorageClient>();
              URL url = location.package().fileURL();
              // The project is located again on the disk before it is renamed. If it is no longer
              // there, the error thrown below ends in the alert and the state keeps the old
              // location.
              auto located = client.locateProject(url);
              if (!located) throw UnrecognizedProjectType(url);
              // The state takes the new location only when this answer arrives, so a rename that
              // fails needs nothing undone.
              send(storageDidMove{client.renameProjectLocation(*located, name)});
            } catch (const CancellationError&) {
            } catch (...) {
              // Nothing moved: the user is told why, in the window.
              send(storageDidNotMove{errorDescription(std::current_exception())});
            }
          });
        } else if constexpr (std::is_same_v<A, storageDidNotMove>) {
          // The window may have closed while the rename was under way; there is then no place for
          // the alert.
          if (!state.project.editor) return {};
          state.project.editor->alert = ProjectFeature::Alert{
              "Couldn\u2019t Rename Project", a.errorDescription, {{"OK", ButtonRole::cancel, std::nullopt}}};
          return {};
        } else if constexpr (std::is_same_v<A, storageDidMove>) {
          // The rename is not cancelled by a close, so its answer can arrive when nothing is open
          // any more and is then ignored.
          if (!state.preparedStorage || !state.dependencies) return {};
          auto writer = dependency<ProjectStorageClient>().getProjectDatabase(state.preparedStorage->databaseReference);
          if (!writer) return {};
          const std::string name = a.location.displayName();
          state.openedProject.set(a.location);
          // The client learns the new path of the database before the name is written. Both stand
          // in one body, so if the first throws, the name is not written and the failure is
          // reported as an issue.
          return Effect<Action>::run(
              [reference = state.preparedStorage->databaseReference, location = a.location, name, database = *writer](Send<Action>) {
                reportingFailures("storageDidMove", [&] {
                  dependency<ProjectStorageClient>().updateAttachedProjectPath(reference, location.package().databaseURL());
                  database.write([&](Connection& c) { c.execute("UPDATE projects SET name = ? WHERE id = 1", name); });
                });
              });
        } else if constexpr (std::is_same_v<A, closeStorage>) {
          // What the window holds unwritten goes to the database while it is
          // still open.
          if (state.dependencies && state.project.editor)
            state.dependencies->run([&] { writePendingEdits(*state.project.editor); });
          if (state.preparedStorage) {
            // A close that fails is reported but does not stop the rest: the state is cleared and
            // the effects are cancelled all the same.
            reportingFailures("closeStorage", [&] {
              dependency<ProjectStorageClient>().closeProjectDatabase(state.preparedStorage->databaseReference);
            });
          }
          state.preparedStorage.reset();
          state.openedProject.set(std::nullopt);
          // Dropped only after the pending edits were written, which needs these values. From the
          // next action on, no project child runs.
          state.dependencies.reset();
          state.project = ConfiguredProject::State{};
          return cancelAll();
        } else if constexpr (std::is_same_v<A, writeProjectMetadata>) {
          // Both are needed: the upkeep runs inside the project's values and describes the project
          // that is open.
          if (!state.dependencies || !state.openedProject.get()) return {};
          return metadataUpkeep(state);
        } else if constexpr (std::is_same_v<A, catalogIdentityFound>) {
          state.catalogProjectId = a.id;
          return {};
        } else if constexpr (std::is_same_v<A, closeAbandonedTransferWatches>) {
          // Transfer runs that are no longer running left their watches open.
          if (!state.preparedStorage) return {};
          auto writer = dependency<ProjectStorageClient>().getProjectDatabase(state.preparedStorage->databaseReference);
          if (!writer) return {};
          // The ids of the runs still going are copied into the effect and spared; the closing of
          // the others happens in a single write, and its failure is reported as an issue.
          return Effect<Action>::run([database = *writer, running = a.running](Send<Action>) {
            reportingFailures("closeAbandonedTransferWatches", [&] {
              database.write([&](Connection& c) { ImportBatch::closeWatches(c, running); });
            });
          });
        } else {
          // Messages meant for others, such as `delegate` and `didWriteProjectMetadata`, end here
          // without effect. So would a new action that was given no branch, as the compiler does
          // not ask for one.
          return {};
        }
      },
      action);
}

}  // namespace pelora
