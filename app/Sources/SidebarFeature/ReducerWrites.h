// The sidebar's database writes made inside reducers: one write transaction
// of the default database as a named undo step, run synchronously. A
// cancellation is dropped; any other failure is reported as a runtime issue
// at the caller's position and the database keeps its state. Nothing is
// thrown; the answer tells whether the write went through.
#pragma once

#include <functional>
#include <source_location>
#include <string>

namespace pelora {

class Connection;

namespace sidebarWrites {

bool undoableWrite(const std::string& undoName, const std::function<void(Connection&)>& body,
                   std::source_location location = std::source_location::current());

// The same step queued: returns at once, and `written` runs on the
// writer's thread once the step is stored (a failure is reported as above
// instead). A step the database refuses for the moment (a full disk,
// another program's lock) waits and is written later instead of being lost
// (SQLiteUndo/RefusedSteps.h). `body` must own what it reads: it may run
// long after the caller returned.
void queueWrite(const std::string& undoName, std::function<void(Connection&)> body,
                std::function<void()> written = {}, std::source_location location = std::source_location::current());

}  // namespace sidebarWrites

}  // namespace pelora
