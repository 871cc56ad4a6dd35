#include "Dependencies/Dependencies.h"
#include "SQLiteUndo/UndoStack.h"

namespace pelora {

// Kept apart from the toolkit's headers, whose keyword macros clash with the
// stack's member names.
void installProjectUndoStack(DependencyValues& values) { installDefaultUndoStack(values); }

}  // namespace pelora
