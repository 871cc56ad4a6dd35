// The dump and diff of the editor panel detail's actions, for test
// failures and runtime issues: a unit of their own, since they code the
// edit values and rendering metadata the actions carry.
#include "EditorPanelsFeature/EditorPanelFeature/EditorPanelDetailFeature.h"

#include "Dumping/Dump.h"

namespace pelora {

PELORA_ACTION_DUMP_DEFINITION(EditorPanelDetailFeature)

}  // namespace pelora
