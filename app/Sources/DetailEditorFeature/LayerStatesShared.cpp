// The shared value of the edit list's layer states, compiled once for every
// unit that holds it (LayerStates.h declares it extern).
#include "DetailEditorFeature/LayerStates.h"

namespace pelora {

PELORA_SHARED_INSTANTIATE(LayerStates)

}  // namespace pelora
