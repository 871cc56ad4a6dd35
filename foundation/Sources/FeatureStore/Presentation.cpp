#include "FeatureStore/Presentation.h"

#include <atomic>

namespace pelora {

std::uint64_t nextPresentationIdentity() {
  // Identities only need to be distinct within the process.
  static std::atomic<std::uint64_t> counter{0};
  return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace pelora
