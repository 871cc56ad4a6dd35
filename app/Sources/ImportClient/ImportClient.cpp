#include "ImportClient/ImportClient.h"

#include "Concurrency/Blocking.h"
#include "Concurrency/Cancellation.h"

namespace pelora {

namespace {
// Waits until the calling task is cancelled.
void waitForCancellation() {
  auto [stream, continuation] = AsyncStream<int>::makeStream();
  while (stream.next()) {
  }
}
}  // namespace

ImportClient ImportClient::forProject(const Database&, std::int64_t, std::int64_t, std::int64_t) {
  return ImportClient{
      .run = [] { return AsyncStream<ImportEvent>::finished(); },
      .cancel = [](std::int64_t) {},
      .failTransferCopy = [](const UUID&, const std::string&) {},
      .reImport = [](const std::set<std::int64_t>&) { return ReImportOutcome{}; },
  };
}

ImportsObserverProviderClient ImportsObserverProviderClient::forDatabase(const Database&) {
  return ImportsObserverProviderClient{.run = [] { waitForCancellation(); }, .refresh = [] {}};
}

ImportsObserverClient ImportsObserverClient::liveValue() {
  return ImportsObserverClient{.run = [] { dependency<ImportsObserverProviderClient>().run(); },
                               .refresh = [] { dependency<ImportsObserverProviderClient>().refresh(); }};
}

}  // namespace pelora
