#include "DetailEditorFeature/Pickers/EditRowWrite.h"

#include <exception>

#include "Concurrency/Cancellation.h"
#include "Database/DefaultDatabase.h"
#include "IssueReporting/IssueReporting.h"
#include "ProjectModel/ProjectEdit.h"
#include "SQLiteUndo/Undoable.h"

namespace pelora {

void writeEditRow(const std::string& name, std::int64_t editId, const std::function<SQLAssignments()>& assignments) {
  try {
    undoable(name, [&] {
      dependency<DefaultDatabaseKey>().write([&](Connection& connection) {
        SQLAssignments set = assignments();
        set.push_back(ProjectEdit::stampNewEditVersion());
        execute(connection, updateStatement<ProjectEdit>(set, SQLFragment("id = ?", {DatabaseValue(editId)})));
      });
    });
  } catch (const CancellationError&) {
  } catch (const std::exception& error) {
    reportIssue(error.what());
  }
}

}  // namespace pelora
