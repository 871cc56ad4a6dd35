// The edits a project window holds and has not written yet, written now,
// before its project's database closes.
#pragma once

#include "ProjectFeature/ProjectFeatureFwd.h"

namespace pelora {

// The current develop editor's pending edits (DetailEditorFeature/
// PendingEdits.h); nothing without a develop editor. Runs with the
// project's dependencies, on the main thread.
void writePendingEdits(ProjectFeature::State& project);

}  // namespace pelora
