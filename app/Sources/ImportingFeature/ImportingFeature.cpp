#include "ImportingFeature/ImportingFeature.h"

#include <algorithm>

namespace pelora {

std::int64_t ImportProcessorFeature::Row::totalCount() const {
  if (request.as<WatchedFolderRequest>()) return arrivingItemsCount;
  std::optional<std::int64_t> expected;
  if (const auto* watch = request.as<TransferWatchRequest>()) expected = watch->expectedFileCount;
  if (const auto* copy = request.as<TransferCopyRequest>()) expected = copy->expectedFileCount;
  return expected ? std::max(importItemsCount, *expected) : importItemsCount;
}

std::int64_t ImportProcessorFeature::Row::finishedCount() const {
  return request.as<WatchedFolderRequest>() ? finishedArrivingItemsCount : finishedImportItemsCount;
}

PELORA_ACTION_DEFINITION(ImportProcessorFeature)
PELORA_STATE_DEFINITION(ImportProcessorFeature)
PELORA_ACTION_DEFINITION(ImportingFeature)
PELORA_STATE_DEFINITION(ImportingFeature)

}  // namespace pelora
