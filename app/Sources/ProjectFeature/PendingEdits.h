// The edits a project window holds and has not written yet, written now.
// The develop editor writes its working copy only once a round through its
// commit pipeline (a stream on the pool, then the main queue) has seen it
// change and no interaction in progress: a window that closes at once,
// or an application that quits, would otherwise lose the last change.
#pragma once

#include "ProjectFeature/ProjectFeatureFwd.h"

namespace pelora {

// Writes the current develop editor's uncommitted edits to the photo's edit
// row as one undo step, as its commit does, even while an interaction is
// still in progress. Nothing when there is no develop editor or nothing to
// write; a failure is reported as a runtime issue. Runs with the project's
// dependencies (its database and undo engine), on the main thread, before
// the database closes.
void writePendingEdits(ProjectFeature::State& project);

}  // namespace pelora
