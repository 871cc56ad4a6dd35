#include "ProjectFeature/PendingEdits.h"

#include "DetailEditorFeature/DetailEditorFeature.h"
#include "DetailEditorFeature/EditList/LayerEditorsFeature.h"
#include "DetailEditorFeature/EditListFeature.h"
#include "ProjectFeature/Primary/ModeFeatures.h"
#include "ProjectFeature/Primary/PrimaryFeature.h"
#include "ProjectFeature/ProjectFeature.h"

namespace pelora {

void writePendingEdits(ProjectFeature::State& project) {
  PhotoEditorFeature::State* editor = project.primary->photoEditors->current.get();
  DetailEditorFeature::State* develop = editor ? editor->detailEditor.get() : nullptr;
  if (!develop || !develop->hasUncommittedEdits()) return;
  LayerEditorsFeature::State& editors = develop->editList->editors;
  // The commit the pipeline would bring, of the working copy as it is now:
  // the layer editors' own write (it changes nothing else and starts no
  // effect).
  const LayerEditorsFeature::WorkingCopy copy = editors.workingCopy.get();
  (void)LayerEditorsFeature{}.reduce(editors,
                                     LayerEditorsFeature::Action{LayerEditorsFeature::commitIfNeeded{copy.edits, copy.reload}});
}

}  // namespace pelora
