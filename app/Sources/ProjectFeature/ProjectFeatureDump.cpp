// The dump and diff of a project window's actions and state, for test
// failures and runtime issues: a unit of their own, since they code the
// requests and records the actions carry.
#include "ProjectFeature/ProjectFeature.h"

#include "AppWindowFeature/AppWindowFeature.h"
#include "Dumping/Dump.h"
#include "ExportFeature/ExportFeature.h"
#include "ImportingFeature/ImportingFeature.h"
#include "ProjectFeature/Primary/PrimaryFeature.h"
#include "SidebarFeature/SidebarFeature.h"
#include "ToolbarPanelFeature/ToolbarPanelFeature.h"

namespace pelora {

PELORA_ACTION_DUMP_DEFINITION(ProjectFeature)
PELORA_STATE_DEFINITION(ProjectFeature)

}  // namespace pelora
