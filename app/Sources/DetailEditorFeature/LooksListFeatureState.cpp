// The equality, dump and diff of the looks column's state, which reach into
// the open photo and every look's graph: compiled here once.
#include "DetailEditorFeature/LooksListFeature.h"

namespace pelora {

PELORA_STATE_DEFINITION(LooksListFeature)

}  // namespace pelora
