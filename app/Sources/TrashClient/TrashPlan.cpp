/*
 * Keeps path comparison and failure logging out of the TrashPlan template's header, so that its
 * includers need neither the text nor the logging headers.
 */
#include "TrashClient/TrashPlan.h"

#include "IssueReporting/ErrorDescription.h"
#include "Logging/Logger.h"
#include "UnicodeText/UnicodeText.h"

namespace pelora::detail {

bool trashPathLess(const URL& a, const URL& b) { return canonicallyLess(a.path(), b.path()); }

void logMoveToTrashFailure(const std::exception_ptr& error) {
  static const Logger logger("TrashPlan");
  logger.error("Move to trash failed: %s", describeError(error).c_str());
}

}  // namespace pelora::detail
