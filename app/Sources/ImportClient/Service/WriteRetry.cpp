/*
 * Gives the general retry equal first and longest pauses, so it never grows.
 */
#include "ImportClient/Service/WriteRetry.h"

#include "Dependencies/BuiltinDependencies.h"
#include "Dependencies/Dependencies.h"

namespace pelora {

WriteRetry::WriteRetry() : RefusalRetry(dependency<ContinuousClockKey>(), {.first = pause, .longest = pause}) {}

}  // namespace pelora
