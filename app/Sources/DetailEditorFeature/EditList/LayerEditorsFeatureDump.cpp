// The dump and diff of the layer editors' actions and state, and the test
// snapshots of their shared values (LayerEditorsSnapshots.h): the dumps of
// the photo, its components and its looks, compiled apart from the reducer.
#include "DetailEditorFeature/EditList/LayerEditorsFeature.h"

#include "DetailEditorFeature/EditList/GraphNodes.h"
#include "DetailEditorFeature/EditList/LayerEditorsSnapshots.h"

namespace pelora {

PELORA_ACTION_DUMP_DEFINITION(LayerEditorsFeature)
PELORA_STATE_DEFINITION(LayerEditorsFeature)

}  // namespace pelora

namespace pelora::detail {

template std::unique_ptr<SharedSnapshot> makeSharedSnapshot<LayerEditorsFeature::WorkingCopy>(void*);
#define PELORA_LAYER_EDITORS_SNAPSHOT(...) template std::unique_ptr<SharedSnapshot> makeSharedSnapshot<__VA_ARGS__>(void*);
PELORA_LAYER_EDITORS_PHOTO_VALUES(PELORA_LAYER_EDITORS_SNAPSHOT)
PELORA_LAYER_EDITORS_COMPONENT_VALUES(PELORA_LAYER_EDITORS_SNAPSHOT)
#undef PELORA_LAYER_EDITORS_SNAPSHOT

}  // namespace pelora::detail
