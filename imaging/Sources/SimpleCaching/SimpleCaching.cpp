/*
 * Logs a fault and aborts on a broken invariant, tells cancellation from other errors, and holds
 * one logger built on first use.
 */
#include <cstdlib>

#include "Logging/Logger.h"
#include "SimpleCaching/AsyncValue.h"
#include "SimpleCaching/LimitedAsyncCache.h"

namespace pelora {

namespace detail {

void simpleCachingInvariantFailure(const char* message) {
  Logger("AsyncValue", "SimpleCaching").fault("%s", message);
  std::abort();
}

bool isCancellationError(const std::exception_ptr& error) {
  try {
    // Rethrowing exposes the stored type; error must not be null.
    std::rethrow_exception(error);
  } catch (const CancellationError&) {
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace detail

const Logger& limitedAsyncCacheLogger() {
  static const Logger logger("LimitedAsyncCache", "SimpleCaching");
  return logger;
}

}  // namespace pelora
