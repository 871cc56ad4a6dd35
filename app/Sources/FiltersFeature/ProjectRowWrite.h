// The filter bar's writes of the project row (id 1): one write transaction
// of the default database, as a named undo step queued in the order asked
// (the reducer returns at once; `body` holds copies of what it needs) or,
// for the one write that is no user edit, plainly and at once. A
// cancellation is dropped; any other failure is reported as a runtime issue
// at the caller's position and the row stays as it was. Nothing is thrown.
#pragma once

#include <functional>
#include <optional>
#include <source_location>
#include <string>

namespace pelora {

class Connection;

namespace filterWrites {

void undoableWrite(const std::string& undoName, std::function<void(Connection&)> body,
                   std::source_location location = std::source_location::current());
void plainWrite(const std::function<void(Connection&)>& body,
                std::source_location location = std::source_location::current());

}  // namespace filterWrites

}  // namespace pelora
