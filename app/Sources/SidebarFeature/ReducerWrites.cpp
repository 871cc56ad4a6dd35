/*
 * Runs a database write as a named undo step, either at once or through the queue, and turns
 * exceptions into reported issues so that reducers need no error handling.
 */
#include "SidebarFeature/ReducerWrites.h"

#include <exception>

#include "Concurrency/Cancellation.h"
#include "Database/Connection.h"
#include "Database/DefaultDatabase.h"
#include "IssueReporting/ErrorDescription.h"
#include "IssueReporting/IssueReporting.h"
#include "SQLiteUndo/Undoable.h"

namespace pelora::sidebarWrites {

bool undoableWrite(const std::string& undoName, const std::function<void(Connection&)>& body,
                   std::source_location location) {
  try {
    undoable(undoName, [&] { dependency<DefaultDatabaseKey>().write(body); });
    return true;
  } catch (const CancellationError&) {
  } catch (...) {
    // The cancellation handler has to stand before the catch-all, which would otherwise report it.
    // Both paths end in `false`.
    reportIssue(describeError(std::current_exception()), location);
  }
  return false;
}

void queueWrite(const std::string& undoName, std::function<void(Connection&)> body, std::function<void()> written,
                std::source_location location) {
  try {
    // Runs after the caller may have returned, so it owns `written` and the caller's position.
    queueUndoableWrite(undoName, std::move(body), [written = std::move(written), location](std::exception_ptr error) {
      if (!error) {
        if (written) written();
        return;
      }
      // Rethrowing recovers the error's type, which tells a cancellation from a failure.
      try {
        std::rethrow_exception(error);
      } catch (const CancellationError&) {
      } catch (...) {
        reportIssue(describeError(std::current_exception()), location);
      }
    });
  } catch (const CancellationError&) {
  } catch (...) {
    // Reached when queueing itself throws; `written` is not called from here.
    reportIssue(describeError(std::current_exception()), location);
  }
}

}  // namespace pelora::sidebarWrites
