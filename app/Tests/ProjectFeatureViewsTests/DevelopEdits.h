// The develop editor's held edits, as a slider drag leaves them, for the
// primary area's scopes tests. Defined in a unit of their own: reaching the
// edits goes through the edit list's state, whose rows, image stack and layer
// editors would otherwise more than double the cost of the views' test unit.
#pragma once

#include "DetailEditorFeature/DetailEditorFeature.h"

namespace pelora {

struct ResolvedPhoto;

namespace viewtests {

// The editor's current edits become those of `photo`.
void holdEdits(DetailEditorFeature::State& editor, const ResolvedPhoto& photo);
// The editor's current edits become the ones it last committed.
void holdLastCommittedEdits(DetailEditorFeature::State& editor);

}  // namespace viewtests
}  // namespace pelora
