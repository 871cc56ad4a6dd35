#include "ImportClient/Service/WriteRetry.h"

#include "Concurrency/Cancellation.h"
#include "Dependencies/BuiltinDependencies.h"
#include "Dependencies/Dependencies.h"

namespace pelora {

WriteRetry::WriteRetry()
    : clock_(dependency<ContinuousClockKey>()),
      refusals_(AsyncStream<ImportSignal>::makeStream(AsyncStreamBuffering::bufferingNewest(1))) {}

void WriteRetry::refused() const { refusals_.continuation.yield(ImportSignal{}); }

Task<void> WriteRetry::follow(std::function<void()> wake) const {
  return forEachValue(
      refusals_.stream,
      [clock = clock_, wake = std::move(wake)](ImportSignal) {
        try {
          clock->sleep(pause);
        } catch (const CancellationError&) {
          return;
        }
        wake();
      },
      [](std::exception_ptr error) {
        if (!error) return;
        try {
          std::rethrow_exception(error);
        } catch (const CancellationError&) {
        }
      });
}

}  // namespace pelora
