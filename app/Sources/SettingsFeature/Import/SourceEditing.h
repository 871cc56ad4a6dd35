// What the two source editors share: the settings write inside a reducer,
// the trimming of typed names, and the long-running follow of one source and
// the status of its binding on this machine. Internal to SettingsFeature.
#pragma once

#include <optional>
#include <stop_token>
#include <string>
#include <utility>

#include "Concurrency/Cancellation.h"
#include "Concurrency/Task.h"
#include "Database/Connection.h"
#include "Database/DefaultDatabase.h"
#include "Dependencies/Dependencies.h"
#include "FeatureStore/Effect.h"
#include "IssueReporting/ErrorDescription.h"
#include "IssueReporting/IssueReporting.h"
#include "SettingsModel/ImportSources.h"
#include "SettingsModel/PathBindingsObserverClient.h"
#include "SharedFetch/SharedFetch.h"

namespace pelora::importsources {

// One write transaction of the settings database, synchronously; a failure
// other than cancellation is a runtime issue. Whether it committed.
template <class Body>
bool settingsWrite(const char* what, Body&& body) {
  try {
    dependency<DefaultDatabaseKey>().write([&](Connection& connection) { body(connection); });
    return true;
  } catch (const CancellationError&) {
  } catch (...) {
    reportIssue(std::string(what) + ": " + describeError(std::current_exception()));
  }
  return false;
}

// Re-points this machine's binding of the source's registration at
// `location`, inside the caller's write; false when the source has no
// registration (or no row) and so nothing was written.
inline bool relocateRegisteredSource(Connection& connection, const ImportSource::ID& id, const RootURL& location) {
  const auto registration = connection.fetchOne<std::optional<PathRegistration::ID>>(
      "SELECT \"pathRegistrationId\" FROM \"importSources\" WHERE \"id\" = ? LIMIT 1", id);
  if (!registration || !*registration) return false;
  relocateImportSource(connection, id, location);
  return true;
}

// The text without white space or line breaks at either end.
inline std::string trimmedName(const std::string& text) {
  const char* blanks = " \t\n\r\v\f";
  const auto first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

// Follows the source's deliveries (equal ones once) as `SourceChanged`
// actions and its binding's statuses as `Status` actions. A delivery naming
// another binding replaces the status task, which is a task of its own,
// cancelled when replaced and when the deliveries end.
template <class Action, class SourceChanged, class Status>
Effect<Action> followSource(SharedFetch<std::optional<LocatedImportSource>> source,
                            std::optional<PathBinding::ID> followed) {
  return Effect<Action>::run([source = std::move(source), initial = std::move(followed)](Send<Action> send) {
    std::optional<PathBinding::ID> followed = initial;
    const PathBindingsObserverClient observer = dependency<PathBindingsObserverClient>();
    auto watch = [&observer, &send](std::optional<PathBinding::ID> id) {
      return Task<void>([observer, id = std::move(id), send] {
        auto statuses = observer.statusStream(id);
        while (auto status = statuses.next()) {
          if (isCancelled()) return;
          send(Status{std::move(*status)});
        }
      });
    };
    Task<void> statuses = watch(followed);
    std::optional<std::optional<LocatedImportSource>> last;
    auto values = source.changes();
    try {
      while (auto value = values.next()) {
        if (last && *last == *value) continue;
        last = *value;
        send(SourceChanged{*value});
        if (*value && (*value)->pathBindingId != followed) {
          statuses.cancel();
          statuses.wait();
          followed = (*value)->pathBindingId;
          statuses = watch(followed);
        }
      }
    } catch (...) {
      statuses.cancel();
      statuses.wait();
      throw;
    }
    statuses.cancel();
    statuses.wait();
  });
}

}  // namespace pelora::importsources
