// One finished undo step: the barrier's id, its action name, and the number
// of its undo log rows after reconcile (1 or more). Coded as {"id", "name",
// "count"}, the id in its text form.
#pragma once

#include <cstdint>
#include <string>

#include "Coding/Coding.h"
#include "Coding/UUID.h"

namespace pelora {

struct UndoBarrier {
  UUID id;
  std::string name;
  std::int64_t count = 0;
  PELORA_RECORD(UndoBarrier, id, name, count)
};

// The text that the log and the SQL functions carry: upper-case, hyphenated.
inline std::string barrierIDText(const UUID& id) { return id.uuidString(); }

}  // namespace pelora
