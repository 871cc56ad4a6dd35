#include "ImportClient/Service/WriteRetry.h"

#include "Concurrency/Cancellation.h"
#include "Dependencies/BuiltinDependencies.h"
#include "Dependencies/Dependencies.h"

namespace pelora {

WriteRetry::WriteRetry()
    : clock_(dependency<ContinuousClockKey>()),
      refusals_(AsyncStream<ImportSignal>::makeStream(AsyncStreamBuffering::bufferingNewest(1))) {}

void WriteRetry::refused() const { refusals_.continuation.yield(ImportSignal{}); }

void WriteRetry::run(const std::function<void()>& wake) const {
  auto refusals = refusals_.stream;
  try {
    while (refusals.next()) {
      clock_->sleep(pause);
      wake();
    }
  } catch (const CancellationError&) {
  }
}

}  // namespace pelora
