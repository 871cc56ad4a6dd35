// The service that keeps the catalog current while the application runs,
// registered as `catalogSyncClient`. The application starts `run` once at
// launch; it follows the projects folders until its task is cancelled.
#pragma once

#include <functional>
#include <string_view>

namespace pelora {

struct CatalogSyncClient {
  // Starts the catalog syncer, waits until the calling task is cancelled,
  // then stops it. Never fails.
  std::function<void()> run;

  static constexpr std::string_view dependencyName = "catalogSyncClient";
  // One syncer, made (with the dependencies then in force) when `run` is
  // first called.
  static CatalogSyncClient liveValue();
  static CatalogSyncClient previewValue();
  // Reports "Unimplemented: 'CatalogSyncClient.run'" and returns.
  static CatalogSyncClient testValue();
};

}  // namespace pelora
