/*
 * Builds the client either as closures over an observer or, for tests, from the reporting defaults
 * with a fixed memory size.
 */
#include "CacheBudgetClient/CacheBudgetClient.h"

namespace pelora {

CacheBudgetClient CacheBudgetClient::over(const CacheBudgetsObserver& observer) {
  return {
      .run = [observer] { observer.run(); },
      .getMemoryUsage = [observer] { return observer.memoryUsage(); },
      .getDiskUsage = [observer] { return observer.diskUsage(); },
      .getProcessFootprint = [observer] { return observer.processFootprint(); },
      .getPeakProcessFootprint = [observer] { return observer.peakProcessFootprint(); },
      .getProcessingUsage = [observer] { return observer.processingUsage(); },
      .physicalMemoryBytes = [] { return systemPhysicalMemoryBytes(); },
      .clearMemoryCaches = [observer] { observer.clearMemoryCaches(); },
      .clearDiskCache = [observer] { observer.clearDiskCache(); },
  };
}

// The observer is a temporary, gone once this returns; the closures keep working because each
// captured it by value.
CacheBudgetClient CacheBudgetClient::liveValue() { return over(CacheBudgetsObserver(systemPhysicalMemoryBytes())); }

CacheBudgetClient CacheBudgetClient::testValue() {
  CacheBudgetClient client;
  // At 16 GiB the default memory budget is 4 GiB (16 / 4) and the default decode count 2 (16 / 8).
  client.physicalMemoryBytes = [] { return 16 * gibibyte; };
  return client;
}

}  // namespace pelora
