#include "DetailEditorFeature/PendingEdits.h"

#include "DetailEditorFeature/EditList/LayerEditorsFeature.h"
#include "DetailEditorFeature/EditListFeature.h"

namespace pelora {

void writePendingEdits(DetailEditorFeature::State& develop) {
  if (!develop.hasUncommittedEdits()) return;
  LayerEditorsFeature::State& editors = develop.editList->editors;
  // Mid-interaction the working copy holds no edit of the user's yet: a
  // drag not released, or a held audition's defaults.
  if (editors.interactionTracker.get().isInteracting()) return;
  // The commit the pipeline would bring, of the working copy as it is now:
  // the layer editors' own write (it changes nothing else and starts no
  // effect).
  const LayerEditorsFeature::WorkingCopy copy = editors.workingCopy.get();
  (void)LayerEditorsFeature{}.reduce(editors,
                                     LayerEditorsFeature::Action{LayerEditorsFeature::commitIfNeeded{copy.edits, copy.reload}});
}

}  // namespace pelora
