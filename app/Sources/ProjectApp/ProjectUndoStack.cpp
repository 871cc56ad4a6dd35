#include "Dependencies/Dependencies.h"
// The undo stack has a member named `emit`, which Qt defines as a macro: a
// precompiled Qt header comes first even here.
#pragma push_macro("emit")
#undef emit
#include "SQLiteUndo/UndoStack.h"
#pragma pop_macro("emit")

namespace pelora {

// Kept apart from the toolkit's headers, whose keyword macros clash with the
// stack's member names.
void installProjectUndoStack(DependencyValues& values) {
  // A window's undo and redo queue their replays behind the writes of the keys
  // before them: the key that asked never waits for the writer.
  installDefaultUndoStack(values, nullptr, /*queuesReplays=*/true);
}

}  // namespace pelora
