// The conversion of a whole version-0 edit into the current `Edits`. Legacy
// rows never store one whole; the project data migrations convert the
// stored pieces with UpgradeInputs.h and UpgradeGraphs.h instead.
#pragma once

#include "EditsModel/Control.h"
#include "EditsModel/Edits.h"
#include "EditsModel/Tools/BaseGrade.h"
#include "EditsModelV0/EditsDocument.h"

namespace pelora::v0 {

// From the default edit: the selections as they stand, the base grade, the
// formations, the inputs with the image graph's tools (its first denoise
// becomes the input denoise), the intermediates, the lens corrections and
// the document's switch. The geometry and lens-correction type stay the
// default's; the display graph has no counterpart and is not read.
Edits upgradeEdits(const EditsDocument& document);

// The four amounts by the leaf rule, the control switched as the base grade.
Control<BaseGrade> upgradeBaseGrade(const IntermediateDocument::BaseGrade& baseGrade);

}  // namespace pelora::v0
