// The window's navigation and zoom are held in shared values by most of a
// project window's features; their boxes, observations and snapshots are
// compiled here once (the app's feature headers declare them extern).
#include "ProjectModel/Browsing/ViewSettings.h"
#include "SharedState/Shared.h"

namespace pelora {

PELORA_SHARED_INSTANTIATE(NavSession)
PELORA_SHARED_INSTANTIATE(ZoomSettings)

}  // namespace pelora
