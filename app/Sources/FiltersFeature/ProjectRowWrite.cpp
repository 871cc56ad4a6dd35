/*
 * Runs writes against the default database and turns their failures into issue reports at the
 * caller's source location. One path queues the body with an undo name and learns of failure
 * through a callback; the other runs the body before returning and catches what it throws.
 */
#include "FiltersFeature/ProjectRowWrite.h"

#include <exception>

#include "Concurrency/Cancellation.h"
#include "Database/Connection.h"
#include "Database/DefaultDatabase.h"
#include "IssueReporting/ErrorDescription.h"
#include "IssueReporting/IssueReporting.h"
#include "SQLiteUndo/Undoable.h"

namespace pelora::filterWrites {

namespace {

void reporting(const std::function<void()>& write, std::source_location location) {
  try {
    write();
  } catch (const CancellationError&) {
  } catch (...) {
    reportIssue(describeError(std::current_exception()), location);
  }
}

}  // namespace

void undoableWrite(const std::string& undoName, std::function<void(Connection&)> body, std::source_location location) {
  // The callback takes `location` by value, since it can run after this call has returned.
  queueUndoableWrite(undoName, std::move(body), [location](std::exception_ptr error) {
    if (error) reportIssue(describeError(error), location);
  });
}

void plainWrite(const std::function<void(Connection&)>& body, std::source_location location) {
  reporting([&] { dependency<DefaultDatabaseKey>().write(body); }, location);
}

}  // namespace pelora::filterWrites
