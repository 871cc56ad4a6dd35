// The develop editor's edits not written yet, written now, for a window
// that closes (or an application that quits) at once. The editor writes its
// working copy only once a round through its commit pipeline (a stream on
// the pool, then the main queue) has seen it change with no interaction in
// progress: closing before that round would lose the last change.
#pragma once

#include "DetailEditorFeature/DetailEditorFeature.h"

namespace pelora {

// Writes `develop`'s uncommitted edits to the photo's edit row as one undo
// step, as its commit does. Nothing when there is nothing to write or an
// interaction is still in progress (a drag not released writes nothing, as
// it would not have, and a held audition's defaults are never written); a
// failure is reported as a runtime issue. Runs with the project's
// dependencies (its database and undo engine), on the main thread, before
// the database closes.
void writePendingEdits(DetailEditorFeature::State& develop);

}  // namespace pelora
