// The test snapshots of LayerEditorsSnapshots.h.
#include "DetailEditorFeature/EditList/LayerEditorsSnapshots.h"

#include "DetailEditorFeature/EditList/GraphNodes.h"

namespace pelora::detail {

// Variadic, so that a type with a comma among its template arguments would still arrive whole.
#define PELORA_LAYER_EDITORS_SNAPSHOT(...) template std::unique_ptr<SharedSnapshot> makeSharedSnapshot<__VA_ARGS__>(void*);
// GraphNodes.h is needed here: the header only forward-declares AnyGraphNode, whose snapshot needs
// the full type.
PELORA_LAYER_EDITORS_PHOTO_VALUES(PELORA_LAYER_EDITORS_SNAPSHOT)
PELORA_LAYER_EDITORS_COMPONENT_VALUES(PELORA_LAYER_EDITORS_SNAPSHOT)
#undef PELORA_LAYER_EDITORS_SNAPSHOT

}  // namespace pelora::detail
