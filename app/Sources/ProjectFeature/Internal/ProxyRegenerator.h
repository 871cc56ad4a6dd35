// Rebuilds the disk proxies of every processed photo of a project, page by
// page in ascending photo id, with a bounded number of generations running at
// once. Reads the project database only; logs its start, its end (photos
// covered and time taken) and every failure.
//
// A generation is admitted before it is dispatched: the run waits for a
// decode slot (background priority) on its own thread, and only then starts
// the generation's task, which decodes under that slot and gives it back
// when it ends. So at most the limiter's share for background work is in
// flight, and no photo waiting for a slot holds a thread or the memory of
// a decode begun.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "BaseModel/ContentType.h"
#include "Database/Database.h"
#include "DatabaseTables/TableStatements.h"
#include "LensCorrectionsModel/LensCorrectionsSupport.h"
#include "NativeDomainClient/DecodeLimiterClient.h"
#include "PhotoRenderingClient/AvailableColorMatrices.h"
#include "PhotoRenderingClient/ImageRenderingMetadata.h"
#include "PhotoRenderingClient/PhotoRenderingClient.h"
#include "PipelineModel/PipelineDocument.h"
#include "ProjectModel/StoredValues.h"
#include "ProjectModel/Tables/ImportItemLocation.h"
#include "RootedPaths/RootedPaths.h"
#include "RootedPaths/RootedPathsDatabase.h"

namespace pelora {

class Connection;

struct ProxyRegenerator {
  // One photo to cover: its id, where its primary image's file lies, and what
  // the render service needs to rebuild its proxies. Read by position from
  // the page query; never stored. The JSON documents read NULL as none.
  struct Item {
    std::int64_t id = 0;
    std::optional<RootURL> rootUrl;
    std::optional<ImportItemLocation> location;
    ContentType contentType;
    std::optional<PipelineDocument> pipelineDocument;
    std::optional<ImageRenderingMetadata> pipelineImageMetadata;
    std::optional<AvailableColorMatrices> availableColorMatrices;
    std::optional<LensCorrectionsSupport> lensCorrectionsSupport;

    static constexpr auto tableColumns() {
      using R = Item;
      return std::tuple{column("id", &R::id),
                        column("rootUrl", &R::rootUrl),
                        enumerationGroup("location", &R::location),
                        column("contentType", &R::contentType),
                        column("pipelineDocument", &R::pipelineDocument).json(),
                        column("pipelineImageMetadata", &R::pipelineImageMetadata).json(),
                        column("availableColorMatrices", &R::availableColorMatrices).json(),
                        column("lensCorrectionsSupport", &R::lensCorrectionsSupport).json()};
    }
    bool operator==(const Item&) const = default;
  };

  Database database;
  PhotoRenderingClient photoRenderingClient;
  // Rows per page and the most generations running at once (the decode
  // limiter may allow fewer).
  std::int64_t windowSize = 50;
  // Admits each generation before it starts.
  DecodeLimiterClient decodeLimiter;

  // Takes the database, the render client and the decode limiter from the
  // current dependencies.
  explicit ProxyRegenerator(std::int64_t windowSize);
  // The decode limiter from the current dependencies.
  ProxyRegenerator(Database database, PhotoRenderingClient photoRenderingClient, std::int64_t windowSize);
  ProxyRegenerator(Database database, PhotoRenderingClient photoRenderingClient, std::int64_t windowSize,
                   DecodeLimiterClient decodeLimiter)
      : database(std::move(database)),
        photoRenderingClient(std::move(photoRenderingClient)),
        windowSize(windowSize),
        decodeLimiter(std::move(decodeLimiter)) {}

  // Covers every processed photo of the project and returns once every
  // generation it started has ended. Stops early only when the running task
  // is cancelled; a page that cannot be read ends the run. Never throws.
  void run(std::int64_t projectId) const;

  // The photos of the project after `after` (every photo without it), in
  // ascending id, at most `windowSize` of them: those whose primary image
  // comes from a processed import item. Throws the database's and the
  // decoding errors.
  std::vector<Item> fetchPage(Connection& connection, std::int64_t projectId,
                              std::optional<std::int64_t> after) const;

 private:
  // The render request of one photo; none for a photo without a current
  // pipeline, rendering metadata or a readable source, which is skipped.
  static std::optional<GenerateNativeDomainDiskProxiesRequest> requestFor(const Item& item);
  // Asks the render service for one photo's proxies. Logs failures other
  // than cancellation; never throws.
  void generate(std::int64_t id, const GenerateNativeDomainDiskProxiesRequest& request) const;
  std::int64_t effectiveWindowSize() const;
};

}  // namespace pelora
