// Which edits use a project look.
#pragma once

#include <cstdint>

#include "DatabaseTables/SQLFragment.h"

namespace pelora {

// The condition on `projectEdits` of the current edits that reference the
// look `lookId` (ProjectEdit.usesLook).
inline SQLFragment projectEditUsesLook(std::int64_t lookId) {
  return SQLFragment("lookId = ? AND status = 'current'", {DatabaseValue(lookId)});
}

}  // namespace pelora
