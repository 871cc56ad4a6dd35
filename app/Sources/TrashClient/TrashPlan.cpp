#include "TrashClient/TrashPlan.h"

#include "Logging/Logger.h"
#include "UnicodeText/UnicodeText.h"

namespace pelora::detail {

bool trashPathLess(const URL& a, const URL& b) { return canonicallyLess(a.path(), b.path()); }

void logMoveToTrashFailure(const std::exception_ptr& error) {
  static const Logger logger("TrashPlan");
  std::string description = "unknown error";
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& thrown) {
    description = thrown.what();
  } catch (...) {
  }
  logger.error("Move to trash failed: %s", description.c_str());
}

}  // namespace pelora::detail
