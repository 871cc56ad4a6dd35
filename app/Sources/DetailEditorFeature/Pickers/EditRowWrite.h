// The write of the pickers and menus of the layer stack: one UPDATE of a
// photo's edit row, stamped with a new edit version, as one named undo
// step, queued: the caller returns at once, and a write the database
// refuses for the moment (a full disk, another program's lock) waits and is
// written later instead of being lost (SQLiteUndo/RefusedSteps.h).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "DatabaseTables/SQLFragment.h"

namespace pelora {

// Sets `assignments()` and a new edit version on the row `editId` of
// `projectEdits` (a row that is gone is not updated) under the undo step
// `name`. The assignments are made now, on the caller's thread. A
// cancellation is dropped; any other failure leaves no step and is reported
// as a runtime issue carrying the error's own text.
void writeEditRow(const std::string& name, std::int64_t editId, const std::function<SQLAssignments()>& assignments);

}  // namespace pelora
