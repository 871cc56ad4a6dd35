#include "CacheBudgetClient/CacheBudgetClient.h"

#include "Concurrency/AsyncStream.h"
#include "Dependencies/Dependencies.h"

namespace pelora {

CacheBudgetClient CacheBudgetClient::liveValue() {
  return {.run = [] {
    // Nothing is ever yielded: `next` returns once the calling task is
    // cancelled.
    auto [never, keepOpen] = AsyncStream<int>::makeStream();
    while (never.next()) {
    }
  }};
}

CacheBudgetClient CacheBudgetClient::testValue() {
  return {.run = [] { reportUnimplemented("CacheBudgetClient.run"); }};
}

}  // namespace pelora
