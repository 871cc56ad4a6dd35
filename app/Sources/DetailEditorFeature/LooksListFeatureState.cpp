// The equality, dump and diff of the looks column's state, which reach into
// the open photo and every look's graph: compiled here once, calling the edit
// values' dumps compiled once (EditValueDumps.h).
#include "DetailEditorFeature/LooksListFeature.h"

#include "DetailEditorFeature/EditList/EditValueDumps.h"

namespace pelora {

PELORA_STATE_DEFINITION(LooksListFeature)

}  // namespace pelora
