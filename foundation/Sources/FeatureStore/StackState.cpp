/*
 * A process-wide atomic counter hands out identifiers from 1, leaving 0 unused.
 */
#include "FeatureStore/StackState.h"

#include <atomic>

namespace pelora {

StackElementID nextStackElementID() {
  static std::atomic<std::uint64_t> next{1};
  return {next.fetch_add(1)};
}

}  // namespace pelora
