/*
 * Holds the task-local that currentStopToken reads and withStopToken binds.
 */
#include "Concurrency/Cancellation.h"

namespace pelora::detail {
TaskLocal<std::stop_token> currentStopTokenLocal;
}
