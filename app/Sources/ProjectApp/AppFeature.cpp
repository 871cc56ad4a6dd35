/*
 * Reduces the application-wide actions and turns them into effects that look up AppClient and the
 * other dependencies when they run. An action goes through the child features for onboarding,
 * projects, settings and transfer, and then through reduceCore, which answers what those children
 * delegate as well as the launch, alert and URL actions. At launch the settings defaults are
 * created before the projects or onboarding window is asked for, while the long-running clients
 * start beside that sequence. Helpers here also keep the default project configuration observed,
 * store the pending-onboarding preference and word the alert about databases set aside.
 */
#include "ProjectApp/AppFeature.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <utility>

#include "CacheBudgetClient/CacheBudgetClient.h"
#include "CatalogDatabase/CatalogSyncClient.h"
#include "Concurrency/Cancellation.h"
#include "Concurrency/TaskGroup.h"
#include "Database/DefaultDatabase.h"
#include "Database/Observation.h"
#include "Dependencies/Dependencies.h"
#include "DocumentArchitecture/DocumentController.h"
#include "FeatureStore/Runtime.h"
#include "IssueReporting/IssueReporting.h"
#include "Logging/Logger.h"
#include "ProjectApp/AppClient.h"
#include "ProjectApp/SoftwareUpdater.h"
#include "ProjectApp/WindowHandOver.h"
#include "SettingsFeature/SettingsFeature.h"
#include "SettingsModel/PathBindingsObserverClient.h"
#include "SettingsModel/ProjectConfigurationsObserverClient.h"
#include "SettingsModel/SettingsDatabase.h"
#include "SharedState/UserPreferences.h"
#include "TransferWindowFeature/TransferWindowFeature.h"
#include "IssueReporting/ErrorDescription.h"

namespace pelora {

namespace {

using Action = AppFeature::Action;

// Built on the first call; the language makes that first initialization of a local static happen
// once even when several effects log at the same time.
const Logger& logger() {
  static const Logger instance("AppFeature");
  return instance;
}

std::string describe(const std::exception_ptr& error) { return describeError(error, "an unknown error"); }

// Seeding, then (when asked) the projects window unless documents are open,
// then the updater on the main queue. Documents named at launch open right
// after it, beside this sequence, and may not be counted yet: they keep the
// projects window shut all the same.
void runLaunchSequence(bool opensProjectsWindow, bool opensDocuments) {
  // Runs whatever the two flags say, so the first run, which passes false for both, still gets its
  // defaults before its window shows.
  createSettingsDefaults(dependency<SettingsDatabaseKey>());
  if (opensProjectsWindow) {
    const AppClient& app = dependency<AppClient>();
    const long count = app.openDocumentsCount();
    // Either sign of a document is enough. With a count of 0 and opensDocuments true the projects
    // window stays shut, and the log line then reports 0 documents.
    if (count > 0 || opensDocuments) {
      logger().info("Found %ld documents open at launch, not opening projects window", count);
    } else {
      logger().info("Opening projects window at app start");
      app.openProjectsWindow();
    }
  }
  // The client is looked up here, in the effect's own dependency context, and copied into the
  // closure; the queue may run the closure after that context is gone.
  dependency<MainQueueKey>()->enqueue([updater = dependency<UpdaterClient>()] { updater.startUpdater(); });
}

// A request to the settings window: follow the link, then show the window.
Effect<Action> settingsRequest(SettingsFeature::DeepLink link) {
  return Effect<Action>::run([link = std::move(link)](Send<Action> send) {
    send(AppFeature::settings{SettingsFeature::requestDeepLink{link}});
    dependency<AppClient>().openSettingsWindow();
  });
}

// The flag only chooses which action tells the feature who asked; the window is opened the same
// way for both. The current project's id is read when the effect runs, not when it is made, and
// goes into the action before the window opens, so the feature has the request by the time its
// window is called for.
Effect<Action> openTransferWindow(bool forCameraCard) {
  return Effect<Action>::run([forCameraCard](Send<Action> send) {
    const AppClient& app = dependency<AppClient>();
    auto id = app.currentProjectCatalogId();
    if (forCameraCard) {
      send(AppFeature::transfer{TransferWindowFeature::openRequestedByCameraCard{id}});
    } else {
      send(AppFeature::transfer{TransferWindowFeature::openRequestedByUser{id}});
    }
    app.openTransferWindow(true);
  });
}

// Chooses the effect at compile time from the type of the delegate's case. The last branch takes
// whatever is not named above it and opens the transfer window as for a camera card, so a case
// added to the delegate behaves like that until it gets a branch of its own. The effects copy what
// they need out of the message, because it is only borrowed for this call.
Effect<Action> reduceTransferDelegate(const TransferWindowFeature::Delegate::Case& message) {
  using D = TransferWindowFeature::Delegate;
  return std::visit(
      [](const auto& m) -> Effect<Action> {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, D::didBeginTransfer>) {
          return Effect<Action>::run([start = m.start](Send<Action>) {
            dependency<AppClient>().beginTransferIntoProject(start);
          });
        } else if constexpr (std::is_same_v<M, D::didRequestProjectForHandoff>) {
          return Effect<Action>::run([transferId = m.transferId, handoff = m.handoff](Send<Action> send) {
            using Result = TransferWindowFeature::HandoffResult;
            // Empty until one outcome is known. The success path and two of the handlers fill it,
            // and the cancellation handler leaves by throwing, so it holds a value wherever it is
            // dereferenced for the send.
            std::optional<Result> result;
            try {
              result = Result::success(dependency<AppClient>().ensureProjectForHandoff(handoff));
            } catch (const CancellationError&) {
              // Cancellation of the effect itself is not an outcome of the hand-off: it goes on to
              // the runtime and no projectReadyForHandoff is sent. It must stay ahead of the
              // catch-all, which would otherwise report it as a failure.
              throw;
            } catch (const UserCancelledError& cancelled) {
              // The user closed the naming prompt: nothing to report.
              result = Result::cancelledByUser(cancelled.what());
            } catch (...) {
              // The exception is described while its handler is still active, as current_exception
              // needs; the same text goes to the issue report and back to the transfer feature.
              std::string reason = describe(std::current_exception());
              reportIssue("ensureProjectForHandoff failed: " + reason);
              result = Result::failure(reason);
            }
            send(AppFeature::transfer{TransferWindowFeature::projectReadyForHandoff{transferId, *result}});
          });
        } else if constexpr (std::is_same_v<M, D::didEndTransfer>) {
          return Effect<Action>::none();
        } else if constexpr (std::is_same_v<M, D::didFailToRecordTransfer>) {
          return Effect<Action>::run([start = m.start, message = m.message](Send<Action>) {
            dependency<AppClient>().failTransferIntoProject(start, message);
          });
        } else if constexpr (std::is_same_v<M, D::didRequestEditPreset>) {
          return settingsRequest({SettingsFeature::DeepLink::editTransferPreset{m.id}});
        } else if constexpr (std::is_same_v<M, D::didRequestNewPreset>) {
          return settingsRequest({SettingsFeature::DeepLink::newTransferPreset{}});
        } else {
          return openTransferWindow(true);
        }
      },
      message);
}

}  // namespace

// Identifiers pass through as they came, an absent one too (the settings
// window then shows the section without choosing an item).
Effect<Action> settingsRequests::editExportPreset(std::optional<UUID> presetId) {
  // Stays empty for an absent identifier instead of wrapping a made-up one, so the link carries
  // the difference between "this preset" and "no preset".
  std::optional<ExportPreset::ID> id;
  if (presetId) id = ExportPreset::ID(*presetId);
  return settingsRequest({SettingsFeature::DeepLink::editExportPreset{id}});
}
Effect<Action> settingsRequests::editImportSource(std::optional<UUID> sourceId) {
  std::optional<ImportSource::ID> id;
  if (sourceId) id = ImportSource::ID(*sourceId);
  return settingsRequest({SettingsFeature::DeepLink::editImportSource{id}});
}
Effect<Action> settingsRequests::newExportPreset() {
  return settingsRequest({SettingsFeature::DeepLink::newExportPreset{}});
}
Effect<Action> settingsRequests::exportSettings() {
  return settingsRequest({SettingsFeature::DeepLink::section{SettingsFeature::Section::exports}});
}
Effect<Action> settingsRequests::keyboardSettings() {
  return settingsRequest({SettingsFeature::DeepLink::section{SettingsFeature::Section::keyboard}});
}

// Owned through a shared pointer, so the observation's callback can reach the value without
// holding on to the object that started it. The mutex guards value, which a later delivery may
// write while a reader copies it.
struct FetchedDefaultProjectConfiguration::Storage {
  mutable std::mutex mutex;
  std::optional<ProjectConfiguration> value;
  // Declared last, so it is destroyed first: the token goes while the mutex and the value its
  // callback uses still exist.
  ObservationToken observation;
};

FetchedDefaultProjectConfiguration::FetchedDefaultProjectConfiguration()
    : FetchedDefaultProjectConfiguration(dependency<SettingsDatabaseKey>()) {}

FetchedDefaultProjectConfiguration::FetchedDefaultProjectConfiguration(const Database& settings)
    : storage_(std::make_shared<Storage>()) {
  DefaultProjectConfiguration request;
  // The callback gets a weak reference because the storage owns the observation's token; a strong
  // one could keep the storage alive through its own observation.
  std::weak_ptr<Storage> weak = storage_;
  // Immediate: the first value is there when the state is made; later ones
  // arrive after each commit that changes what the request reads.
  storage_->observation =
      ValueObservation<std::optional<ProjectConfiguration>>([request](Connection& c) { return request.fetch(c); })
          .start(
              settings, [](std::function<void()> deliver) { deliver(); },
              [weak](const std::optional<ProjectConfiguration>& value) {
                // A delivery that arrives after the last owner has gone finds nothing to lock and
                // is dropped.
                if (auto storage = weak.lock()) {
                  std::lock_guard lock(storage->mutex);
                  // An empty result is stored too, so a default configuration that is removed
                  // replaces the earlier value with none.
                  storage->value = value;
                }
              },
              [](std::exception_ptr error) {
                // A failure is only logged. The value keeps what was last delivered, or stays
                // empty if nothing was.
                logger().error("Fetching the default project configuration failed: %s", describe(error).c_str());
              },
              ObservationScheduling::immediate);
}

// Answers a copy taken under the lock, so the caller can keep it while the observation writes a
// newer one; two calls in a row may differ.
std::optional<ProjectConfiguration> FetchedDefaultProjectConfiguration::value() const {
  std::lock_guard lock(storage_->mutex);
  return storage_->value;
}

// Only the exact text "true" counts as pending; any other stored text reads as not pending.
bool isOnboardingPending() { return dependency<UserPreferencesKey>()->text(kOnboardingPendingPreference) == "true"; }

void setOnboardingPending(bool pending) {
  dependency<UserPreferencesKey>()->setText(kOnboardingPendingPreference, pending ? "true" : "false");
}

// Documents named at launch win: the onboarding is not shown then, and since nothing here clears
// the preference, it remains pending for a later launch without documents.
bool launchShowsOnboarding(bool opensDocuments) { return !opensDocuments && isOnboardingPending(); }

// Expects at least one database; the reducer calls it only with a non-empty list. The title speaks
// for the whole list, the message has one paragraph for each database.
AlertState<AppFeature::AlertAction> setAsideDatabasesAlert(const std::vector<SetAsideDatabase>& databases) {
  AlertState<AppFeature::AlertAction> alert;
  // Said only of damaged files moved aside: one this process may not use
  // may be sound, and one that could not be moved stays where it was.
  const bool allDamagedAndMoved = std::all_of(databases.begin(), databases.end(), [](const SetAsideDatabase& database) {
    // One refused or unmoved database changes the title for all. Two damaged files that were both
    // moved give "Pelora set 2 damaged files aside"; if one of the two was refused, it is "Pelora
    // replaced 2 databases it could not use".
    return !database.refused && !database.notMovedBecause;
  });
  if (allDamagedAndMoved)
    alert.title = databases.size() == 1 ? std::string("Pelora set a damaged file aside")
                                        : "Pelora set " + std::to_string(databases.size()) + " damaged files aside";
  else
    alert.title = databases.size() == 1
                      ? std::string("Pelora replaced a database it could not use")
                      : "Pelora replaced " + std::to_string(databases.size()) + " databases it could not use";
  for (const auto& database : databases) {
    // The blank line goes in before each paragraph but the first, so the message neither starts
    // nor ends with one.
    if (!alert.message.empty()) alert.message += "\n\n";
    alert.message += describeSetAsideDatabase(database);
  }
  return alert;
}

// The settings state is constructed with the settings database standing in as the default one,
// matching the override that reduce puts around the settings feature. The override is limited to
// this construction; the other members are made without it.
AppFeature::State::State()
    : settings(withDependencies(
          [](DependencyValues& values) { values.set<DefaultDatabaseKey>(values.get<SettingsDatabaseKey>()); },
          [] { return SettingsFeature::State(); })) {}
// The copy, move and destroy operations of State and of the settings and transfer actions are
// defaulted in this file, where the includes above make the settings and transfer feature types
// complete.
AppFeature::State::State(const State&) = default;
AppFeature::State::State(State&&) noexcept = default;
AppFeature::State& AppFeature::State::operator=(const State&) = default;
AppFeature::State& AppFeature::State::operator=(State&&) noexcept = default;
AppFeature::State::~State() = default;
bool AppFeature::State::operator==(const State&) const = default;
AppFeature::settings::settings(const settings&) = default;
AppFeature::settings::settings(settings&&) noexcept = default;
AppFeature::settings& AppFeature::settings::operator=(const settings&) = default;
AppFeature::settings& AppFeature::settings::operator=(settings&&) noexcept = default;
AppFeature::settings::~settings() = default;
AppFeature::transfer::transfer(const transfer&) = default;
AppFeature::transfer::transfer(transfer&&) noexcept = default;
AppFeature::transfer& AppFeature::transfer::operator=(const transfer&) = default;
AppFeature::transfer& AppFeature::transfer::operator=(transfer&&) noexcept = default;
AppFeature::transfer::~transfer() = default;

Effect<Action> AppFeature::reduce(State& state, const Action& action) const {
  static const auto body = combine(
      scope<AppFeature>(&State::onboarding, &onboarding::action, OnboardingFeature{}),
      scope<AppFeature>(&State::projects, &projects::action, ProjectsFeature{}),
      reducer<AppFeature>([](State& s, const Action& a) -> Effect<Action> {
        // The settings window reads and writes the settings database as its
        // default one.
        return withDependencies(
            [](DependencyValues& values) { values.set<DefaultDatabaseKey>(values.get<SettingsDatabaseKey>()); },
            [&] {
              // Reduced inside the override, so the settings feature sees the settings database as
              // its default while its siblings in this list keep the surrounding one.
              return scope<AppFeature>(&State::settings, &settings::action, IndirectFeature<SettingsFeature>{})
                  .reduce(s, a);
            });
      }),
      scope<AppFeature>(&State::transfer, &transfer::action, IndirectFeature<TransferWindowFeature>{}),
      reducer<AppFeature>([this](State& s, const Action& a) { return reduceCore(s, a); })
          .ifLet(&State::alert, &alert::action));
  return body.reduce(state, action);
}

// Handles the actions that concern the application as a whole. A child's action matters here only
// when it carries a delegate message; the child has already had its turn with the rest. Types
// without a branch, such as settings, end in the last one and cause no effect.
Effect<Action> AppFeature::reduceCore(State& state, const Action& action) const {
  return std::visit(
      [&](const auto& a) -> Effect<Action> {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, applicationWillFinishLaunching>) {
          state.launchSetsUpSettingsDefaults = true;
          // Decided once and handed to both effects, so exactly one of them runs the launch
          // sequence. When onboarding shows, the first effect runs it without the projects window;
          // otherwise the task group runs it with the window allowed. Reading the preference again
          // later could give a different answer and run it twice or not at all.
          const bool showsOnboarding = launchShowsOnboarding(a.opensDocuments);
          std::vector<Effect<Action>> effects;
          if (showsOnboarding) {
            state.onboarding = OnboardingFeature::State();
            effects.push_back(Effect<Action>::run([](Send<Action>) {
              const AppClient& app = dependency<AppClient>();
              // The windows the last session left (the projects window comes
              // back) close before the first run's window shows: the
              // application stays meanwhile.
              WindowHandOver handOver;
              // Closing comes before showOnboarding, or the new window could be among those
              // closed.
              app.closeAllDocumentsAndAuxiliaryWindows();
              runLaunchSequence(false, false);
              app.showOnboarding(true);
            }));
          }
          effects.push_back(Effect<Action>::run([showsOnboarding, opensDocuments = a.opensDocuments](Send<Action>) {
            auto running = dependency<RunningLaunchEffects>();
            ++*running;
            // Lowers the count on every way out of the effect, an exception included, so the
            // shared counter falls back once for each time it was raised. It holds its own
            // reference to the counter.
            struct Done {
              std::shared_ptr<std::atomic<int>> running;
              ~Done() { --*running; }
            } done{running};
            // The effect lasts as long as its tasks: five in a normal launch, four when onboarding
            // shows. They run side by side, so none of the clients may count on the launch
            // sequence having finished first. The loop waits for the tasks one after another until
            // none is left, which keeps the running count raised until then.
            withTaskGroup<void>([&](TaskGroup<void>& group) {
              if (!showsOnboarding) group.addTask([opensDocuments] { runLaunchSequence(true, opensDocuments); });
              group.addTask([] { dependency<CacheBudgetClient>().run(); });
              group.addTask([] { dependency<CatalogSyncClient>().run(); });
              group.addTask([] { dependency<PathBindingsObserverClient>().run(); });
              group.addTask([] { dependency<ProjectConfigurationsObserverClient>().run(); });
              while (group.next()) {
              }
            });
          }));
          return Effect<Action>::merge(std::move(effects));
        } else if constexpr (std::is_same_v<A, databasesSetAside>) {
          // One alert tells of all: one set aside while it shows joins it.
          state.setAsideDatabases.insert(state.setAsideDatabases.end(), a.databases.begin(), a.databases.end());
          // The alert is rebuilt from the whole list, not from the new batch. One database
          // followed by another one while the alert shows gives a title that counts 2. An empty
          // batch on an empty list leaves the alert as it is.
          if (!state.setAsideDatabases.empty()) state.alert = setAsideDatabasesAlert(state.setAsideDatabases);
          return Effect<Action>::none();
        } else if constexpr (std::is_same_v<A, alert>) {
          // Dismissal ends the gathering; without this, the next alert would tell again of
          // databases the user has already been told about.
          if (a.action.isDismiss()) state.setAsideDatabases.clear();
          return Effect<Action>::none();
        } else if constexpr (std::is_same_v<A, applicationOpenURLs>) {
          return Effect<Action>::run([urls = a.urls](Send<Action>) { dependency<AppClient>().openDocuments(urls); });
        } else if constexpr (std::is_same_v<A, openSettingsButtonTapped>) {
          return Effect<Action>::run([](Send<Action>) { dependency<AppClient>().openSettingsWindow(); });
        } else if constexpr (std::is_same_v<A, openTransferButtonTapped>) {
          return openTransferWindow(false);
        } else if constexpr (std::is_same_v<A, checkForUpdatesButtonTapped>) {
          return Effect<Action>::run([](Send<Action>) {
            dependency<MainQueueKey>()->enqueue(
                [updater = dependency<UpdaterClient>()] { updater.checkForUpdates(); });
          });
        } else if constexpr (std::is_same_v<A, onboarding>) {
          const auto* d = std::get_if<OnboardingFeature::delegate>(&a.action);
          if (!d) return Effect<Action>::none();
          // The get relies on didFinish being the message's case; any other held there would throw
          // std::bad_variant_access.
          const bool createProject = std::get<OnboardingFeature::Delegate::didFinish>(d->message).createProject;
          return Effect<Action>::run([createProject](Send<Action>) {
            // Cleared before any window changes, so a failure further down does not bring the
            // onboarding back at the next launch.
            setOnboardingPending(false);
            const AppClient& app = dependency<AppClient>();
            // The first run's window is the only one: the application stays
            // while it gives way to the next.
            WindowHandOver handOver;
            app.showOnboarding(false);
            if (createProject) {
              app.openUntitledDocument();
            } else {
              app.openProjectsWindow();
            }
          });
        } else if constexpr (std::is_same_v<A, projects>) {
          const auto* d = std::get_if<ProjectsFeature::delegate>(&a.action);
          if (!d) return Effect<Action>::none();
          // Opening by URL is the only request told apart here; any other message from the
          // projects window leads to a new untitled document.
          if (const auto* open = std::get_if<ProjectsFeature::Delegate::didRequestOpenProjectFromFileURL>(&d->message)) {
            return Effect<Action>::run(
                [url = open->url](Send<Action>) { dependency<AppClient>().openDocuments({url}); });
          }
          return Effect<Action>::run([](Send<Action>) { dependency<AppClient>().openUntitledDocument(); });
        } else if constexpr (std::is_same_v<A, transfer>) {
          const auto* d = std::get_if<TransferWindowFeature::delegate>(&*a.action);
          if (!d) return Effect<Action>::none();
          return reduceTransferDelegate(d->message);
        } else if constexpr (std::is_same_v<A, projectDelegate>) {
          return reduceWindowRequest(*a.message);
        } else if constexpr (std::is_same_v<A, projectStoragePrepared>) {
          // The ids of the running transfers are read here, while the state is at hand, and travel
          // into the effect as a copy. The effect has no access to the state, and the client needs
          // them to tell watches still in use from abandoned ones.
          return Effect<Action>::run(
              [reference = a.reference, running = state.transfer->activeTransferIds()](Send<Action>) {
                dependency<AppClient>().closeAbandonedTransferWatches(reference, running);
              });
        } else {
          return Effect<Action>::none();
        }
      },
      action);
}

PELORA_ACTION_DEFINITION(AppFeature)

}  // namespace pelora
