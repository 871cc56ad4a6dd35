/*
 * Follows the window's current photo editor to its develop editor and hands that state to the
 * `writePendingEdits` overload for it; if either is null, nothing is written.
 */
#include "ProjectFeature/PendingEdits.h"

#include "DetailEditorFeature/PendingEdits.h"
#include "ProjectFeature/Primary/ModeFeatures.h"
#include "ProjectFeature/Primary/PrimaryFeature.h"
#include "ProjectFeature/ProjectFeature.h"

namespace pelora {

void writePendingEdits(ProjectFeature::State& project) {
  PhotoEditorFeature::State* editor = project.primary->photoEditors->current.get();
  if (DetailEditorFeature::State* develop = editor ? editor->detailEditor.get() : nullptr) writePendingEdits(*develop);
}

}  // namespace pelora
