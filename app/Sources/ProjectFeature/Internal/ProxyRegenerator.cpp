#include "ProjectFeature/Internal/ProxyRegenerator.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "Concurrency/Cancellation.h"
#include "Concurrency/TaskGroup.h"
#include "Database/DefaultDatabase.h"
#include "DatabaseTables/SQLFragment.h"
#include "Dependencies/Dependencies.h"
#include "ImageEngine/ProcessMemory.h"
#include "IssueReporting/IssueReporting.h"
#include "NativeDomainClient/NativeDomainAccess.h"
#include "Logging/Logger.h"
#include "ProjectModel/ImportItem.h"
#include "ProjectModel/Tables/ImportItemUrlResolving.h"

namespace pelora {

namespace {

const Logger& logger() {
  static const Logger instance("ProxyRegenerator");
  return instance;
}

std::int64_t uptimeNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

ProxyRegenerator::ProxyRegenerator(std::int64_t windowSize)
    : ProxyRegenerator(dependency<DefaultDatabaseKey>(), dependency<PhotoRenderingClient>(), windowSize) {}

ProxyRegenerator::ProxyRegenerator(Database database, PhotoRenderingClient photoRenderingClient,
                                   std::int64_t windowSize)
    : ProxyRegenerator(std::move(database), std::move(photoRenderingClient), windowSize,
                       dependency<DecodeLimiterClient>()) {}

std::int64_t ProxyRegenerator::effectiveWindowSize() const { return std::max<std::int64_t>(windowSize, 1); }

std::vector<ProxyRegenerator::Item> ProxyRegenerator::fetchPage(Connection& connection, std::int64_t projectId,
                                                                std::optional<std::int64_t> after) const {
  SQLFragment statement =
      SQLFragment(
          "SELECT projectItems.id, importFolders.rootUrl, importItems.importFolderId, importItems.relativeUrl, "
          "importItems.assetLocalIdentifier, importItems.assetCloudIdentifier, importItems.contentType, "
          "importItems.pipelineDocument, importItems.pipelineImageMetadata, importItems.availableColorMatrices, "
          "importItems.lensCorrectionsSupport "
          "FROM projectItems "
          "JOIN projectImages ON projectImages.id = projectItems.primaryImageId "
          "JOIN importItems ON importItems.id = projectImages.importItemId "
          "LEFT JOIN importFolders ON importFolders.id = importItems.importFolderId "
          "WHERE projectItems.projectId = ") +
      SQLFragment::value(projectId);
  if (after) statement += SQLFragment(" AND projectItems.id > ") + SQLFragment::value(*after);
  statement += SQLFragment(" AND importItems.status = ") +
               SQLFragment::value(std::string(enumText(ImportItemStatus::processed))) +
               " ORDER BY projectItems.id LIMIT " + SQLFragment::value(effectiveWindowSize());
  return fetchAll<Item>(connection, statement);
}

std::optional<GenerateNativeDomainDiskProxiesRequest> ProxyRegenerator::requestFor(const Item& item) {
  if (!item.pipelineDocument || !item.pipelineDocument->current) return std::nullopt;
  if (!item.pipelineImageMetadata) return std::nullopt;
  auto source = imageSourceReference(item);
  if (!source) return std::nullopt;
  return GenerateNativeDomainDiskProxiesRequest{*source, item.pipelineDocument->current->inputType(),
                                                *item.pipelineImageMetadata, item.availableColorMatrices,
                                                item.lensCorrectionsSupport};
}

void ProxyRegenerator::generate(std::int64_t id, const GenerateNativeDomainDiskProxiesRequest& request) const {
  try {
    photoRenderingClient.generateNativeDomainDiskProxies(request);
  } catch (const CancellationError&) {
  } catch (const std::exception& error) {
    logger().error("Proxy regeneration failed for item %ld: %s", static_cast<long>(id), error.what());
  } catch (...) {
    logger().error("Proxy regeneration failed for item %ld: %s", static_cast<long>(id), "unknown error");
  }
}

void ProxyRegenerator::run(std::int64_t projectId) const {
  const std::int64_t start = uptimeNanoseconds();
  logger().info("Starting proxy regeneration for project %ld", static_cast<long>(projectId));
  // Reported here, once a run: a page read per photo must not repeat it.
  if (windowSize < 1)
    reportIssue("ProxyRegenerator: a window size of " + std::to_string(windowSize) + " is taken as 1");
  const std::int64_t window = effectiveWindowSize();
  const auto ended = std::make_shared<std::atomic<std::int64_t>>(0);
  try {
    // The group waits for its running generations before it goes, and
    // cancels them first when a page read throws.
    const long covered = withTaskGroup<void>([&](TaskGroup<void>& group) -> long {
      if (isCancelled()) return 0;
      std::optional<std::int64_t> cursor;
      std::int64_t running = 0;
      long covered = 0;
      for (;;) {
        // Read while the previous pages' generations still run.
        auto page = database.read([&](Connection& c) { return fetchPage(c, projectId, cursor); });
        if (page.empty()) return covered;
        for (const auto& item : page) {
          if (running == window) {
            group.next();
            --running;
          }
          if (isCancelled()) return covered;
          auto request = requestFor(item);
          if (!request) {
            ++covered;  // a photo skipped counts as covered
            continue;
          }
          // Admitted here, on the run's own thread, before its task exists.
          auto scope = std::make_shared<NativeDomainAccessScope>(NativeDomainAccessPriority::background, decodeLimiter);
          try {
            scope->acquireBeforeUse();
          } catch (const CancellationError&) {
            scope->end();
            return covered;
          }
          if (isCancelled()) {
            scope->end();
            return covered;
          }
          group.addTask([self = *this, id = item.id, request = std::move(*request), scope, ended, window] {
            withNativeDomainAccessScope(scope, [&] { self.generate(id, request); });
            // A generation frees some hundred megabytes in pieces spread over
            // the allocator's arenas; free pages left there stay resident, and
            // a run over thousands of photos would end up holding gigabytes
            // it no longer uses. They go back once a window of generations
            // has ended, in one trim on the releaser's thread: a trim after
            // each would queue on the allocator's locks with those of the
            // other generations, and every thread that allocates (the one
            // that answers the photographer among them) would wait behind
            // them all.
            if (ended->fetch_add(1, std::memory_order_relaxed) % window == window - 1) trimFreedHeapSoon();
          });
          ++running;
          ++covered;
        }
        if (isCancelled()) return covered;
        cursor = page.back().id;
      }
    });
    const double seconds = static_cast<double>(uptimeNanoseconds() - start) / 1'000'000'000.0;
    logger().info("Proxy regeneration covered %ld items in %fs", covered, seconds);
  } catch (const std::exception& error) {
    logger().error("Proxy regeneration failed: %s", error.what());
  } catch (...) {
    logger().error("Proxy regeneration failed: %s", "unknown error");
  }
  // The work has ended: what the generations left kept goes back.
  if (ended->load(std::memory_order_relaxed) > 0) releaseFreedMemorySoon();
}

}  // namespace pelora
