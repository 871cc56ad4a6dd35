/*
 * Makes the syncer on the first run, starts it, blocks on a stream without values until the
 * calling task is cancelled, then stops it.
 */
#include "CatalogDatabase/CatalogSyncClient.h"

#include <memory>
#include <mutex>

#include "CatalogDatabase/Internal/CatalogSyncer.h"
#include "Concurrency/AsyncStream.h"
#include "Dependencies/Dependencies.h"

namespace pelora {

namespace {

CatalogSyncClient syncing() {
  // Copies of one client share this holder and so one syncer. If making it throws, call_once
  // leaves the flag unset and the next run tries again.
  struct Holder {
    std::once_flag made;
    std::shared_ptr<CatalogSyncer> syncer;
  };
  auto holder = std::make_shared<Holder>();
  return {.run = [holder] {
    std::call_once(holder->made, [&] { holder->syncer = CatalogSyncer::make(); });
    holder->syncer->start();
    {
      // Nothing is ever yielded: `next` returns once the calling task is
      // cancelled.
      auto [never, keepOpen] = AsyncStream<int>::makeStream();
      while (never.next()) {
      }
    }
    holder->syncer->stop();
  }};
}

}  // namespace

CatalogSyncClient CatalogSyncClient::liveValue() { return syncing(); }
CatalogSyncClient CatalogSyncClient::previewValue() { return syncing(); }
CatalogSyncClient CatalogSyncClient::testValue() {
  return {.run = [] { reportUnimplemented("CatalogSyncClient.run"); }};
}

}  // namespace pelora
