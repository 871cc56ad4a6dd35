// The looks every project starts with: fourteen look documents shipped in
// this module's "Resources" folder, two of them with a lookup table that
// ships beside them. A project whose looks table holds none of its looks
// receives them when it opens (again, if the user deleted them all).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Database/Connection.h"
#include "LookDocument/LookDocument.h"
#include "ProjectModel/ProjectLook.h"
#include "URL/URL.h"

namespace pelora {

struct DefaultLookEntry {
  std::string_view name;
  std::optional<std::string_view> lookupTable;
};

// In list order: position 0 to 13, shortcuts one to nine on the first nine.
const std::vector<DefaultLookEntry>& defaultLookEntries();

// The look document "<name>.peloralook" of the resources. Throws the
// reader's errors.
LookDocument bundledLookDocument(std::string_view name);

// The new row of one look (position 0, no shortcut), with the lookup table
// `lookupTable` of the resources as its LUT formation's source when the
// document has formations. Logs "Creating default look from file: <name>"
// and, with a table, "Setting up LUT: <table>".
ProjectLook::Draft makeDefaultLook(std::string_view name, std::optional<std::string_view> lookupTable,
                                   std::int64_t projectId);

// Inside the caller's write: the fourteen rows, in one INSERT. Throws the
// first read or insert error; nothing is inserted then.
void insertDefaultLooks(Connection& connection, std::int64_t projectId);

// Inside the caller's write: inserts the default looks when the project has
// no look.
void seedDefaultLooksIfNeeded(Connection& connection, std::int64_t projectId);

// Where a shipped lookup table is now: for a location whose last component
// is exactly one of the two shipped tables' names, that table in this
// build's resources; nothing for any other name.
std::optional<URL> bundledLUTURL(const URL& location);

}  // namespace pelora
