/*
 * Keeps the one task-local slot that both `current` and `withValue` go through, and words the
 * issue `get` raises on a failed lookup.
 */
#include "RenderContext/RenderContext.h"

#include <string>

#include "IssueReporting/IssueReporting.h"

namespace pelora {

const TaskLocal<std::optional<RenderContext>>& RenderContext::slot() {
  // Built on the first call, so static initialisers in other files cannot reach it unconstructed.
  static const TaskLocal<std::optional<RenderContext>> instance;
  return instance;
}

std::optional<RenderContext> RenderContext::current() { return slot().get(); }

void RenderContext::reportMissing(std::string_view keyName) {
  reportIssue("RenderContext key " + std::string(keyName) + " is not configured in the active scope.");
}

}  // namespace pelora
