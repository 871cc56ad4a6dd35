// One finished undo step: the barrier's id, its action name, and the number
// of its undo log rows after reconcile (1 or more).
#pragma once

#include <cstdint>
#include <string>

#include "Coding/UUID.h"

namespace pelora {

struct UndoBarrier {
  UUID id;
  std::string name;
  std::int64_t count = 0;
  friend bool operator==(const UndoBarrier&, const UndoBarrier&) = default;
};

// The text that the log and the SQL functions carry: upper-case, hyphenated.
inline std::string barrierIDText(const UUID& id) { return id.uuidString(); }

}  // namespace pelora
