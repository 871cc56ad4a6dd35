// The window's shell state is held in a shared value by the sidebar, the
// primary area and the window's root: its box, observation and snapshot are
// compiled here once (their headers declare it extern).
#include "AppWindowFeature/AppWindow.h"
#include "SharedState/Shared.h"

namespace pelora {

PELORA_SHARED_INSTANTIATE(AppWindow)

}  // namespace pelora
