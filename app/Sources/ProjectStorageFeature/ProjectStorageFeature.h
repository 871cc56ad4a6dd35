// The root feature of one project window. It turns a location on disk into
// an open project: resolves the location, inspects its database, evaluates
// the open policy, asks the user when the release channel changes, backs
// the database up and migrates it with progress, then runs the project
// window root (`ProjectFeature`) under the project's own services: its
// database and undo engine, lookup tables, import client, imports observer,
// toasts and working set. Requests from outside that arrive before the
// project exists wait and are delivered in order before the owner learns
// that the storage is prepared. While the project is open it follows moves
// and renames, writes the view settings back and keeps the sidecar and the
// cover up to date.
//
// The reducer runs the project child first, inside the dependency values
// captured when the storage became ready, then the core and the confirm
// screen.
#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "CatalogDatabase/Schema.h"
#include "Coding/Coding.h"
#include "Coding/UUID.h"
#include "Concurrency/ObservationToken.h"
#include "Dependencies/DependenciesBox.h"
#include "DistributionClient/ProjectOpenPolicy.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Presentation.h"
#include "FeatureStore/Reducer.h"
#include "ProjectFeature/ProjectFeature.h"
#include "ProjectStorageFeature/ConfirmOpenFeature.h"
#include "ProjectStorageFeature/ProjectedViewSettings.h"
#include "ProjectStorageFeature/StorageValues.h"
#include "SharedState/Shared.h"
#include "URL/URL.h"

namespace pelora {

// The description of an error for logs: the project storage errors' own
// texts, what() of other exceptions.
std::string errorDescription(const std::exception_ptr& error);

// An outcome of an opening step: a value, or the error that ended it. Two
// failures are equal when their descriptions are.
template <class T>
struct StorageResult {
  std::optional<T> value;
  std::exception_ptr error;

  static StorageResult success(T value) { return {std::move(value), nullptr}; }
  static StorageResult failure(std::exception_ptr error) { return {std::nullopt, std::move(error)}; }
  bool isSuccess() const { return value.has_value(); }

  friend bool operator==(const StorageResult& a, const StorageResult& b) {
    if (a.value || b.value) return a.value == b.value;
    return errorDescription(a.error) == errorDescription(b.error);
  }
};

template <class T>
struct Dumper<StorageResult<T>> {
  static void dump(std::string& out, const StorageResult<T>& result) {
    if (result.value) {
      out += ".success(";
      dumpInto(out, *result.value);
    } else {
      out += ".failure(";
      dumpInto(out, errorDescription(result.error));
    }
    out += ')';
  }
};

// The root of this machine's default project configuration, read from the
// settings database and read again whenever the tables it reads change;
// none until the first answer (and when the settings cannot be read).
class ObservedProjectsRoot {
 public:
  // Starts observing the `settingsDatabase` dependency, delivering on the
  // main queue.
  ObservedProjectsRoot();
  std::optional<RootURL> get() const { return value_.get(); }
  // Replaces the value (for deliveries, and for tests).
  void set(std::optional<RootURL> root) const { value_.set(std::move(root)); }
  friend bool operator==(const ObservedProjectsRoot& a, const ObservedProjectsRoot& b) { return a.get() == b.get(); }

 private:
  Shared<std::optional<RootURL>> value_{std::optional<RootURL>()};
  std::shared_ptr<ObservationToken> token_;
};

template <>
struct Dumper<ObservedProjectsRoot> {
  static void dump(std::string& out, const ObservedProjectsRoot& root) {
    auto value = root.get();
    out += value ? value->rawValue() : std::string("nil");
  }
};

// The project window root, present once the project is configured.
struct ConfiguredProject {
  struct State {
    Presentation<ProjectFeature::State> editor;
    PELORA_STATE(State, editor)
  };
  struct editor {
    PresentationAction<ProjectFeature::Action> action;
    PELORA_CASE(editor, "editor", action)
  };
  struct Action : std::variant<editor> {
    PELORA_ACTION(Action)
  };
  Effect<Action> reduce(State& state, const Action& action) const;
};

struct ProjectStorageFeature {
  // Why opening failed; each case has a fixed screen.
  struct StorageError {
    struct blocked {
      ProjectOpenPolicy policy;
      PELORA_CASE(blocked, "blocked", policy)
    };
    struct failedToSetupDatabase {
      PELORA_EMPTY_CASE(failedToSetupDatabase, "failedToSetupDatabase")
    };
    struct failedToLoadProject {
      PELORA_EMPTY_CASE(failedToLoadProject, "failedToLoadProject")
    };
    struct multipleProjectsInFolder {
      PELORA_EMPTY_CASE(multipleProjectsInFolder, "multipleProjectsInFolder")
    };
    struct notAProject {
      PELORA_EMPTY_CASE(notAProject, "notAProject")
    };
    struct missingProjectDatabase {
      PELORA_EMPTY_CASE(missingProjectDatabase, "missingProjectDatabase")
    };
    // The file records its migrations but lacks what they made; `difference`
    // is the first thing found missing or changed.
    struct damagedDatabase {
      std::string difference;
      PELORA_CASE(damagedDatabase, "damagedDatabase", difference)
    };
    // The database file cannot be used and was left as it is (this user may
    // not read it, or it cannot be set aside); `reason` says why in words.
    struct unusableDatabase {
      std::string path;
      std::string reason;
      PELORA_CASE(unusableDatabase, "unusableDatabase", path, reason)
    };
    // The database cannot be opened for the moment: another program holds
    // it, or the disk holding it is full. The window says why and opens the
    // project by itself once it can (tried again after a pause).
    struct waitsToOpen {
      bool forRoom = false;
      PELORA_CASE(waitsToOpen, "waitsToOpen", forRoom)
    };
    // The database's file format is a later SQLite's than Pelora's.
    struct laterDatabaseFormat {
      PELORA_EMPTY_CASE(laterDatabaseFormat, "laterDatabaseFormat")
    };
    std::variant<blocked, failedToSetupDatabase, failedToLoadProject, multipleProjectsInFolder, notAProject,
                 missingProjectDatabase, damagedDatabase, unusableDatabase, waitsToOpen, laterDatabaseFormat>
        value;
    PELORA_SINGLE_VALUE(StorageError, value)

    // The error screen's texts.
    std::string title() const;
    std::string description() const;
  };

  struct Status {
    struct idle {
      PELORA_EMPTY_CASE(idle, "idle")
    };
    struct loading {
      PELORA_EMPTY_CASE(loading, "loading")
    };
    struct migrating {
      double progress = 0;
      PELORA_CASE(migrating, "migrating", progress)
    };
    struct error {
      StorageError storageError;
      PELORA_CASE(error, "error", storageError)
    };
    std::variant<idle, loading, migrating, error> value;
    PELORA_SINGLE_VALUE(Status, value)
  };

  // The confirm-open screen, while it is shown.
  struct Destination {
    using State = std::variant<ConfirmOpenFeature::State>;
    struct confirmOpen {
      ConfirmOpenFeature::Action action;
      PELORA_CASE(confirmOpen, "confirmOpen", action)
    };
    struct Action : std::variant<confirmOpen> {
      PELORA_ACTION(Action)
    };
    Effect<Action> reduce(State& state, const Action& action) const;
  };

  struct State {
    Status status;
    std::optional<PreparedStorage> preparedStorage;
    // Shared with the project window root, which sees every move at once.
    Shared<std::optional<ProjectLocation>> openedProject{std::optional<ProjectLocation>()};
    Shared<ProjectedViewSettings> projectedViewSettings{ProjectedViewSettings(ViewSettings{})};
    ConfiguredProject::State project;
    Presentation<Destination::State> destination;
    ObservedProjectsRoot defaultProjectsRoot;
    std::vector<ProjectFeature::External> pendingExternalActions;
    std::optional<CatalogProject::ID> catalogProjectId;
    std::optional<DependenciesBox> dependencies;
    // The opening asked for last (by location or by request), tried again
    // while the project waits to open; and how many times it was.
    std::optional<URL> openingURL;
    bool openingIsPackage = false;
    std::optional<StorageRequest> openingRequest;
    int openingRetries = 0;

    std::optional<ProjectDatabaseReference> databaseReference() const {
      if (!preparedStorage) return std::nullopt;
      return preparedStorage->databaseReference;
    }

    PELORA_STATE(State, status, preparedStorage, openedProject, projectedViewSettings, project, destination,
                  defaultProjectsRoot, pendingExternalActions, catalogProjectId, dependencies, openingURL,
                  openingIsPackage, openingRequest, openingRetries)
  };

  struct Delegate {
    struct didPrepareStorage {
      ProjectDatabaseReference databaseReference;
      PELORA_CASE(didPrepareStorage, "didPrepareStorage", databaseReference)
    };
    struct didFailStorage {
      PELORA_EMPTY_CASE(didFailStorage, "didFailStorage")
    };
    using Case = std::variant<didPrepareStorage, didFailStorage>;
  };

  struct delegate {
    Delegate::Case message;
    PELORA_CASE(delegate, "delegate", message)
  };
  struct destination {
    PresentationAction<Destination::Action> action;
    PELORA_CASE(destination, "destination", action)
  };
  struct catalogIdentityFound {
    CatalogProject::ID id;
    PELORA_CASE(catalogIdentityFound, "catalogIdentityFound", id)
  };
  struct closeAbandonedTransferWatches {
    std::set<UUID> running;
    PELORA_CASE(closeAbandonedTransferWatches, "closeAbandonedTransferWatches", running)
  };
  struct closeStorage {
    PELORA_EMPTY_CASE(closeStorage, "closeStorage")
  };
  struct project {
    ConfiguredProject::Action action;
    PELORA_CASE(project, "project", action)
  };
  struct openURL {
    URL url;
    bool isPackage = false;
    PELORA_CASE(openURL, "openURL", url, isPackage)
  };
  struct storageRequest {
    StorageRequest request;
    PELORA_CASE(storageRequest, "storageRequest", request)
  };
  struct storageInspected {
    StorageResult<InspectedStorage> result;
    PELORA_CASE(storageInspected, "storageInspected", result)
  };
  struct policyEvaluated {
    InspectedStorage inspectedStorage;
    ProjectOpenPolicy policy;
    PELORA_CASE(policyEvaluated, "policyEvaluated", inspectedStorage, policy)
  };
  struct dataMigrationProgress {
    double fraction = 0;
    PELORA_CASE(dataMigrationProgress, "dataMigrationProgress", fraction)
  };
  struct storageReady {
    StorageResult<StorageReadyPayload> result;
    PELORA_CASE(storageReady, "storageReady", result)
  };
  struct storageDidMove {
    ProjectLocation location;
    PELORA_CASE(storageDidMove, "storageDidMove", location)
  };
  // A rename on disk failed; the window tells why and nothing changed.
  struct storageDidNotMove {
    std::string errorDescription;
    PELORA_CASE(storageDidNotMove, "storageDidNotMove", errorDescription)
  };
  struct writeProjectMetadata {
    PELORA_EMPTY_CASE(writeProjectMetadata, "writeProjectMetadata")
  };
  struct didWriteProjectMetadata {
    PELORA_EMPTY_CASE(didWriteProjectMetadata, "didWriteProjectMetadata")
  };
  struct externalActionRequested {
    ProjectFeature::External request;
    PELORA_CASE(externalActionRequested, "externalActionRequested", request)
  };
  struct pasteCommand {
    PELORA_EMPTY_CASE(pasteCommand, "pasteCommand")
  };
  // A read of the window met damage in the project's database that making
  // its indexes again does not mend (`damage`, in SQLite's words): the
  // project is closed and opened again, which sets the file aside and opens
  // on what it still holds, with the alert.
  struct reopenAfterDamage {
    std::string damage;
    PELORA_CASE(reopenAfterDamage, "reopenAfterDamage", damage)
  };
  // The pause of a project that waits to open has passed: it is tried again.
  struct retryOpening {
    PELORA_EMPTY_CASE(retryOpening, "retryOpening")
  };
  struct Action : std::variant<delegate, destination, catalogIdentityFound, closeAbandonedTransferWatches, closeStorage,
                              project, openURL, storageRequest, storageInspected, policyEvaluated,
                              dataMigrationProgress, storageReady, storageDidMove, storageDidNotMove, writeProjectMetadata,
                              didWriteProjectMetadata, externalActionRequested, pasteCommand, reopenAfterDamage,
                              retryOpening> {
    PELORA_ACTION(Action)
  };

  // `preparation`: the backup and the preparation of an opening.
  // `session`: the effects of an open project.
  enum class CancelID { preparation, session };

  // The pause before the `retries`-th new try of a project that waits to
  // open: 1 s, doubling up to 8 s.
  static std::chrono::milliseconds openingRetryPause(int retries);

  Effect<Action> reduce(State& state, const Action& action) const;

 private:
  static Effect<Action> reduceCore(State& state, const Action& action);
};

PELORA_ENUM_TEXTS(ProjectStorageFeature::CancelID, {preparation, "preparation"}, {session, "session"})

// The error status for a failure of opening; logs "statusForError: <the
// error's description>" at error level. Never yields `blocked` or
// `failedToSetupDatabase`: the reducer sets those itself.
ProjectStorageFeature::Status statusForError(const std::exception_ptr& error);

}  // namespace pelora
