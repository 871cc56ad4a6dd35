// The window's navigation, zoom and mode, the working-set scope and the
// selection are held in shared values by most of a project window's
// features; their boxes, observations and snapshots are compiled here once
// (the app's feature headers declare them extern).
#include "ProjectModel/Browsing/ViewSettings.h"
#include "ProjectModel/WorkingSet/WorkingSet.h"
#include "ProjectModel/WorkingSet/WorkingSetItem.h"
#include "SharedState/Shared.h"

namespace pelora {

PELORA_SHARED_INSTANTIATE(NavSession)
PELORA_SHARED_INSTANTIATE(ZoomSettings)
PELORA_SHARED_INSTANTIATE(ProjectMode)
PELORA_SHARED_INSTANTIATE(WorkingSetScope)
PELORA_SHARED_INSTANTIATE(WorkingSetSelectionValue)

}  // namespace pelora
