/*
 * Formats the scale of a system RAW request with fixed decimals, five for the cache key and two
 * for the log: 0.5 gives "0.50000" and "50.00%".
 */
#include "NativeDomainModel/DataRequests.h"

#include <cstdio>

namespace pelora {

std::string CIRAWDataRequest::fileCacheKey() const {
  char scale[64];
  std::snprintf(scale, sizeof scale, "%.5f", static_cast<double>(scaleFactor));
  return source.version() + ":" + values.fileCacheKey() + ":" + scale;
}

std::string CIRAWDataRequest::description() const {
  char percent[64];
  std::snprintf(percent, sizeof percent, "%.2f%%", static_cast<double>(scaleFactor) * 100);
  return source.description() + " @ " + percent;
}

}  // namespace pelora
