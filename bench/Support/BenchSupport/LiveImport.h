// The live import engine as the import benchmarks run it: real decodes and
// proxies, a folder handed to it as the photographer's import would be.
#pragma once

#include <cstdint>
#include <filesystem>

#include "Database/Database.h"
#include "Dependencies/Dependencies.h"
#include "ImportClient/ImportClient.h"
#include "NativeDomainClient/DecodeLimiterClient.h"
#include "NativeDomainRenderingProxyClient/NativeDomainRenderingProxyClient.h"
#include "PhotoRenderingClientLive/PhotoRenderingClientLive.h"
#include "ProjectModel/ImportBatch.h"

namespace pelora::bench {

// Proxies written into one folder, `decodeTotal` decodes at once, and the
// render service made with them.
class LiveImportDependencies {
 public:
  LiveImportDependencies(const std::filesystem::path& proxiesFolder, std::int64_t decodeTotal)
      : proxies_(NativeDomainRenderingProxyClient::live(URL::fileURL(proxiesFolder.string(), true))),
        limiter_(DecodeLimiterClient::liveValue()) {
    limiter_.setTotal(decodeTotal);
    renderer_ = withDependencies([this](DependencyValues& values) { setUp(values); },
                                 [] { return livePhotoRenderingClient(); });
  }

  const PhotoRenderingClient& renderer() const { return renderer_; }

  // The engine's run of `client` under these dependencies.
  auto run(const ImportClient& client) const {
    return withDependencies(
        [this](DependencyValues& values) {
          setUp(values);
          values.set<PhotoRenderingClient>(renderer_);
        },
        [&] { return client.run(); });
  }

 private:
  void setUp(DependencyValues& values) const {
    values.set<NativeDomainRenderingProxyClient>(proxies_);
    values.set<DecodeLimiterClient>(limiter_);
  }

  NativeDomainRenderingProxyClient proxies_;
  DecodeLimiterClient limiter_;
  PhotoRenderingClient renderer_;
};

// Asks project 1 to import `folder`, as the Import command does.
inline void insertFolderBatch(const Database& database, const std::filesystem::path& folder) {
  database.write([&](Connection& c) {
    insert(c, ImportBatch::Draft{.projectId = 1,
                                 .status = ImportBatchStatus::notStarted,
                                 .request = FilesImportRequest{.urls = {URL::fileURL(folder.string(), true)}}});
  });
}

}  // namespace pelora::bench
