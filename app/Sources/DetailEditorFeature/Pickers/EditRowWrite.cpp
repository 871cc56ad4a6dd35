/*
 * Turns a set of column assignments into one queued, undoable UPDATE of a single edit row.
 * Failures while building the assignments and failures of the queued write end in the same report.
 */
#include "DetailEditorFeature/Pickers/EditRowWrite.h"

#include <exception>
#include <utility>

#include "Concurrency/Cancellation.h"
#include "Database/Connection.h"
#include "IssueReporting/ErrorDescription.h"
#include "IssueReporting/IssueReporting.h"
#include "ProjectModel/ProjectEdit.h"
#include "SQLiteUndo/Undoable.h"

namespace pelora {

namespace {

// Rethrows the error to sort it by type, since an exception_ptr cannot be inspected directly.
void reportUnlessCancelled(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const CancellationError&) {
  } catch (...) {
    reportIssue(describeError(std::current_exception()));
  }
}

}  // namespace

void writeEditRow(const std::string& name, std::int64_t editId, const std::function<SQLAssignments()>& assignments) {
  try {
    SQLAssignments set = assignments();
    set.push_back(ProjectEdit::stampNewEditVersion());
    // The closure owns its assignments and id, because it may run after the caller has returned.
    queueUndoableWrite(
        name,
        [set = std::move(set), editId](Connection& connection) {
          execute(connection, updateStatement<ProjectEdit>(set, SQLFragment("id = ?", {DatabaseValue(editId)})));
        },
        [](std::exception_ptr error) {
          if (error) reportUnlessCancelled(error);
        });
  } catch (...) {
    reportUnlessCancelled(std::current_exception());
  }
}

}  // namespace pelora
