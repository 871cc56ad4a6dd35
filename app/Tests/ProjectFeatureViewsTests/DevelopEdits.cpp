/*
 * Overwrites the edit list's current edits, either with a photo's edits or with the last committed
 * ones, which are only read; `editor.editList` must already be there.
 */
#include "DevelopEdits.h"

#include "DetailEditorFeature/EditList/CommittedEdits.h"
#include "DetailEditorFeature/EditListFeature.h"
#include "ProjectModel/Browsing/ResolvedPhoto.h"

namespace pelora::viewtests {

void holdEdits(DetailEditorFeature::State& editor, const ResolvedPhoto& photo) {
  editor.editList->editors.currentEdits.set(CommittedEdits::of(photo));
}

void holdLastCommittedEdits(DetailEditorFeature::State& editor) {
  editor.editList->editors.currentEdits.set(editor.editList->editors.lastCommitted);
}

}  // namespace pelora::viewtests
