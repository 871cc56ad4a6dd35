// The clients through which an open project window drives the import of its
// project: the import engine (`importClient`) and the imports observer that
// keeps the availability of import folders and files current
// (`importsObserverClient`, forwarding to the project's
// `importsObserverProviderClient`). Each project window installs values of
// its own, bound to its project database.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>

#include "Coding/Coding.h"
#include "Coding/UUID.h"
#include "Concurrency/AsyncStream.h"
#include "Database/Database.h"
#include "Dependencies/Dependencies.h"

namespace pelora {

// What the engine of one run reports to the window.
struct ImportEvent {
  PELORA_EMPTY_RECORD(ImportEvent)
};

struct ReImportOutcome {
  std::int64_t reread = 0;
  std::int64_t unavailable = 0;
  std::int64_t unreadable = 0;
  PELORA_RECORD(ReImportOutcome, reread, unavailable, unreadable)
};

struct ImportClient {
  // Starts the engine; ending the stream stops it.
  std::function<AsyncStream<ImportEvent>()> run = [] {
    reportUnimplemented("ImportClient.run");
    return AsyncStream<ImportEvent>::finished();
  };
  // Stops one import batch.
  std::function<void(std::int64_t)> cancel = unimplementedThrowing<void(std::int64_t)>("ImportClient.cancel");
  // Fails the batches waiting for the transfer copy of run `runId`.
  std::function<void(const UUID&, const std::string&)> failTransferCopy =
      unimplementedThrowing<void(const UUID&, const std::string&)>("ImportClient.failTransferCopy");
  // Reads the given import items again.
  std::function<ReImportOutcome(const std::set<std::int64_t>&)> reImport =
      unimplementedThrowing<ReImportOutcome(const std::set<std::int64_t>&)>("ImportClient.reImport");

  // The client of one project. The engine is not built yet: `run` answers
  // a finished stream and the other operations do nothing.
  static ImportClient forProject(const Database& writer, std::int64_t projectId, std::int64_t maxBatches,
                                 std::int64_t maxProcessing);

  static constexpr std::string_view dependencyName = "importClient";
  static ImportClient testValue() { return {}; }
};

// The imports observer of one project database.
struct ImportsObserverProviderClient {
  // Keeps the observer working until the calling task is cancelled.
  std::function<void()> run = unimplemented<void()>("ImportsObserverProviderClient.run");
  // Classifies folder and file availability again now.
  std::function<void()> refresh = unimplemented<void()>("ImportsObserverProviderClient.refresh");

  // The observer of the project whose database is `writer`. It observes
  // nothing yet: `run` waits for cancellation, `refresh` does nothing.
  static ImportsObserverProviderClient forDatabase(const Database& writer);

  static constexpr std::string_view dependencyName = "importsObserverProviderClient";
  static ImportsObserverProviderClient testValue() { return {}; }
};

// What features call: forwards to the provider installed where it is called.
struct ImportsObserverClient {
  std::function<void()> run = unimplemented<void()>("ImportsObserverClient.run");
  std::function<void()> refresh = unimplemented<void()>("ImportsObserverClient.refresh");

  static constexpr std::string_view dependencyName = "importsObserverClient";
  static ImportsObserverClient liveValue();
  static ImportsObserverClient previewValue() { return liveValue(); }
  static ImportsObserverClient testValue() { return {}; }
};

}  // namespace pelora
