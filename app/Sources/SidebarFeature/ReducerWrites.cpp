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
    reportIssue(describeError(std::current_exception()), location);
  }
  return false;
}

}  // namespace pelora::sidebarWrites
