// The dump and diff of the primary area's actions and state, for test
// failures and runtime issues: a unit of their own, since they code the
// edits and photos the actions and state carry.
#include "ProjectFeature/Primary/PrimaryFeature.h"

#include "ExportFeature/ExportSelectorFeature.h"
#include "PhotoEditorFeature/PhotoEditorPanelFeature.h"
#include "ProjectFeature/Primary/ManyFeature.h"
#include "ProjectFeature/Primary/ModeFeatures.h"

#include "Dumping/Dump.h"

namespace pelora {

PELORA_ACTION_DUMP_DEFINITION(PrimaryFeature::Destination)
PELORA_ACTION_DUMP_DEFINITION(PrimaryFeature)
PELORA_STATE_DEFINITION(PrimaryFeature)

}  // namespace pelora
