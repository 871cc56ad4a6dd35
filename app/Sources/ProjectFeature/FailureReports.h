// How the window's flows report a failed write or read: apart from the
// removal flows that define it, so that the primary area's commands report
// failures without compiling the window's state and actions.
#pragma once

#include <exception>
#include <string_view>

namespace pelora::projectFlows {

// A cancellation ends quietly; any other failure is reported as a runtime
// issue prefixed with `what`.
void reportFailure(const std::exception_ptr& error, std::string_view what);

}  // namespace pelora::projectFlows
