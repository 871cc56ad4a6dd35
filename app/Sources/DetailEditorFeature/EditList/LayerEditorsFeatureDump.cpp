// The dump and diff of the layer editors' actions and state, and the test
// snapshot of their working copy: the dumps of every component and tool,
// compiled apart from the reducer.
#include "DetailEditorFeature/EditList/LayerEditorsFeature.h"

namespace pelora {

PELORA_ACTION_DUMP_DEFINITION(LayerEditorsFeature)
PELORA_STATE_DEFINITION(LayerEditorsFeature)

}  // namespace pelora

template std::unique_ptr<pelora::detail::SharedSnapshot>
pelora::detail::makeSharedSnapshot<pelora::LayerEditorsFeature::WorkingCopy>(void*);
