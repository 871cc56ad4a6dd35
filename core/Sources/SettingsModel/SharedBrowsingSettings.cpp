// The browsing settings a project window's features hold in shared values
// (the grid's mode and columns, the canvas colour, the number row's mode):
// their boxes, observations and snapshots are compiled here once (the app's
// feature headers and PreferenceKeys.h declare them extern).
#include "CanvasColor/CanvasColor.h"
#include "SettingsModel/BrowsingSettings.h"
#include "SettingsModel/PreferenceKeys.h"
#include "SharedState/Shared.h"

namespace pelora {

PELORA_SHARED_INSTANTIATE(CanvasColor)
PELORA_SHARED_INSTANTIATE(PhotoGridMode)
PELORA_SHARED_INSTANTIATE(PhotoGridColumns)
PELORA_SHARED_INSTANTIATE(NumberRowMode)

}  // namespace pelora
