// The application's root feature, held by the one global store. It holds the
// states of the auxiliary windows (onboarding, projects, settings, transfer),
// turns their requests and those of project windows into operations of the
// application client or into actions for its children, runs the launch
// (settings defaults, the projects window unless documents are open, the
// updater, and the four background services), keeps this machine's default
// project configuration for the document layer, and tells the photographer
// of the damaged databases it set aside.
#pragma once

#include <atomic>
#include <concepts>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "Coding/Coding.h"
#include "Coding/UUID.h"
#include "DamagedDatabaseFiles/SetAsideDatabases.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Indirect.h"
#include "FeatureStore/Presentation.h"
#include "FeatureStore/Reducer.h"
#include "OnboardingFeature/OnboardingFeature.h"
#include "ProjectStorageClient/Client.h"
#include "ProjectsFeature/ProjectsFeature.h"
#include "SettingsFeature/SettingsFeatureFwd.h"
#include "SettingsModel/ProjectConfiguration.h"
#include "TransferWindowFeature/TransferWindowFeatureFwd.h"
#include "URL/URL.h"

namespace pelora {

class Database;
// A project window's delegate message: ProjectApp/ProjectWindowRequest.h.
struct ProjectWindowRequest;

// This machine's default project configuration, fetched from a settings
// database and followed as it changes. Copies share the one observation;
// equality compares the current values.
class FetchedDefaultProjectConfiguration {
 public:
  // Fetched from the registry's settings database.
  FetchedDefaultProjectConfiguration();
  explicit FetchedDefaultProjectConfiguration(const Database& settings);

  std::optional<ProjectConfiguration> value() const;

  friend bool operator==(const FetchedDefaultProjectConfiguration& a, const FetchedDefaultProjectConfiguration& b) {
    return a.value() == b.value();
  }

 private:
  struct Storage;
  std::shared_ptr<Storage> storage_;
};

template <>
struct Dumper<FetchedDefaultProjectConfiguration> {
  static void dump(std::string& out, const FetchedDefaultProjectConfiguration& value) {
    dumpInto(out, value.value());
  }
};

// How many launch effects still run; quitting cancels them and lets the
// services stop (some stop on the main queue) until none runs.
struct RunningLaunchEffects {
  using Value = std::shared_ptr<std::atomic<int>>;
  static constexpr std::string_view dependencyName = "RunningLaunchEffects";
  static Value liveValue() { return std::make_shared<std::atomic<int>>(0); }
  static Value testValue() { return std::make_shared<std::atomic<int>>(0); }
};

// The preference "onboardingPending": set by the launch that created the
// settings database, cleared when a run of the first-run flow ends. A run
// cut short by quitting therefore comes back, and an installation that
// already had a settings database never sees the flow. Read and written
// through the `UserPreferencesKey` dependency.
inline constexpr const char* kOnboardingPendingPreference = "onboardingPending";
bool isOnboardingPending();
void setOnboardingPending(bool pending);

// Whether this launch starts a run of the first-run flow instead of opening
// the projects window: one is pending and the launch opens no documents.
bool launchShowsOnboarding(bool opensDocuments);


namespace detail {

// A child's action for a boxed case of the root: the action's own box, the
// action, or one of its cases. A template, so that nothing of the box is
// compiled where the case is only declared.
template <class ChildAction, class A>
Indirect<ChildAction> boxedAction(A a) {
  if constexpr (std::same_as<A, Indirect<ChildAction>>)
    return a;
  else
    return ChildAction(std::move(a));
}

}  // namespace detail

struct AppFeature {
  // The alert's only button ("OK") sends nothing.
  enum class AlertAction { none };

  struct State {
    OnboardingFeature::State onboarding;
    ProjectsFeature::State projects;
    // Boxed, as their actions are: the settings window's panes and the
    // transfer form compile only where they are used.
    Indirect<SettingsFeature::State> settings;
    Indirect<TransferWindowFeature::State> transfer;
    FetchedDefaultProjectConfiguration defaultProjectConfiguration;
    // A launch began (`applicationWillFinishLaunching`): its sequence sets
    // up the settings defaults (the default project template and its
    // projects folder, the export presets) beside the documents it opens.
    bool launchSetsUpSettingsDefaults = false;
    // The damaged databases set aside that the alert tells of, until it is
    // dismissed.
    std::vector<SetAsideDatabase> setAsideDatabases;
    Presentation<AlertState<AlertAction>> alert;

    // Made while the registry's default database is the settings database.
    State();
    State(const State&);
    State(State&&) noexcept;
    State& operator=(const State&);
    State& operator=(State&&) noexcept;
    ~State();
    bool operator==(const State&) const;
  };

  struct applicationWillFinishLaunching {
    // Documents named at launch open right after it.
    bool opensDocuments = false;
    PELORA_CASE(applicationWillFinishLaunching, "applicationWillFinishLaunching", opensDocuments)
  };
  struct applicationDidFinishLaunching {
    PELORA_EMPTY_CASE(applicationDidFinishLaunching, "applicationDidFinishLaunching")
  };
  struct applicationOpenURLs {
    std::vector<URL> urls;
    PELORA_CASE(applicationOpenURLs, "applicationOpenURLs", urls)
  };
  // Databases set aside at launch, or later by a part opened then, told of
  // once a window shows: one alert names each file kept.
  struct databasesSetAside {
    std::vector<SetAsideDatabase> databases;
    PELORA_CASE(databasesSetAside, "databasesSetAside", databases)
  };
  struct alert {
    PresentationAction<AlertAction> action;
    PELORA_CASE(alert, "alert", action)
  };
  struct openSettingsButtonTapped {
    PELORA_EMPTY_CASE(openSettingsButtonTapped, "openSettingsButtonTapped")
  };
  struct openTransferButtonTapped {
    PELORA_EMPTY_CASE(openTransferButtonTapped, "openTransferButtonTapped")
  };
  struct checkForUpdatesButtonTapped {
    PELORA_EMPTY_CASE(checkForUpdatesButtonTapped, "checkForUpdatesButtonTapped")
  };
  struct onboarding {
    OnboardingFeature::Action action;
    PELORA_CASE(onboarding, "onboarding", action)
  };
  struct projects {
    ProjectsFeature::Action action;
    PELORA_CASE(projects, "projects", action)
  };
  struct settings {
    Indirect<SettingsFeature::Action> action;

    // An action of the settings window, boxed or not, or one of its cases.
    template <class A>
      requires(!std::same_as<std::remove_cvref_t<A>, settings>)
    settings(A a) : action(detail::boxedAction<SettingsFeature::Action>(std::move(a))) {}  // NOLINT: implicit
    // Defined where the child is complete, so that making, copying or
    // dropping an action compiles nothing of the child's.
    settings(const settings&);
    settings(settings&&) noexcept;
    settings& operator=(const settings&);
    settings& operator=(settings&&) noexcept;
    ~settings();
    PELORA_CASE(settings, "settings", action)
  };
  struct transfer {
    Indirect<TransferWindowFeature::Action> action;

    // An action of the transfer window, boxed or not, or one of its cases.
    template <class A>
      requires(!std::same_as<std::remove_cvref_t<A>, transfer>)
    transfer(A a) : action(detail::boxedAction<TransferWindowFeature::Action>(std::move(a))) {}  // NOLINT: implicit
    // Defined where the child is complete, so that making, copying or
    // dropping an action compiles nothing of the child's.
    transfer(const transfer&);
    transfer(transfer&&) noexcept;
    transfer& operator=(const transfer&);
    transfer& operator=(transfer&&) noexcept;
    ~transfer();
    bool operator==(const transfer&) const = default;
  };
  struct projectStoragePrepared {
    ProjectDatabaseReference reference;
    bool operator==(const projectStoragePrepared&) const = default;
  };
  // A request of a project window, forwarded unchanged by its document.
  struct projectDelegate {
    Indirect<ProjectWindowRequest> message;

    // A project window's delegate message, boxed or not.
    template <class M>
      requires(!std::same_as<std::remove_cvref_t<M>, projectDelegate>)
    projectDelegate(M m) : message(detail::boxedAction<ProjectWindowRequest>(std::move(m))) {}  // NOLINT: implicit
    // Defined where the request is complete, as the boxes above.
    projectDelegate(const projectDelegate&);
    projectDelegate(projectDelegate&&) noexcept;
    projectDelegate& operator=(const projectDelegate&);
    projectDelegate& operator=(projectDelegate&&) noexcept;
    ~projectDelegate();
    // Compared, dumped (as "message: <request>") and diffed there too, with
    // the root's handling of the requests (AppWindowRequests.cpp): the
    // root's own unit then compiles nothing of the project window's tree.
    static constexpr std::string_view caseName = "projectDelegate";
    friend bool operator==(const projectDelegate& a, const projectDelegate& b);
    static void peloraDump(std::string& out, const projectDelegate& value);
    static void peloraDiff(DiffLines& lines, const std::string& path, const projectDelegate& expected,
                           const projectDelegate& actual);
  };
  struct Action : std::variant<applicationWillFinishLaunching, applicationDidFinishLaunching, applicationOpenURLs,
                              databasesSetAside, alert, openSettingsButtonTapped, openTransferButtonTapped,
                              checkForUpdatesButtonTapped, onboarding, projects, settings, transfer,
                              projectStoragePrepared, projectDelegate> {
    PELORA_ACTION(Action)
  };

  Effect<Action> reduce(State& state, const Action& action) const;

 private:
  Effect<Action> reduceCore(State& state, const Action& action) const;
  // What the application does for a project window's request
  // (AppWindowRequests.cpp).
  static Effect<Action> reduceWindowRequest(const ProjectWindowRequest& request);
};

PELORA_ENUM_TEXTS(AppFeature::AlertAction, {none, "none"})

// The alert that tells of `databases` set aside: its title counts them, its
// message tells of each (describeSetAsideDatabase), in the order given.
AlertState<AppFeature::AlertAction> setAsideDatabasesAlert(const std::vector<SetAsideDatabase>& databases);

// The settings window shown at what another window asks for. Made where the
// settings window's feature is complete (AppFeature.cpp), so that the units
// asking compile none of its panes.
namespace settingsRequests {
Effect<AppFeature::Action> editExportPreset(std::optional<UUID> presetId);
Effect<AppFeature::Action> editImportSource(std::optional<UUID> sourceId);
Effect<AppFeature::Action> newExportPreset();
Effect<AppFeature::Action> exportSettings();
Effect<AppFeature::Action> keyboardSettings();
}  // namespace settingsRequests

}  // namespace pelora
