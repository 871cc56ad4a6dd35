// The dumps and diffs of the looks column's actions and state, and the
// state's equality: a dropped or exported look document and the observed
// looks hold formations and graphs, and the open photo its components, so
// they are compiled here, apart from the reducer, and call the edit values'
// dumps compiled once (EditValueDumps.h).
#include "DetailEditorFeature/LooksListFeature.h"

#include "DetailEditorFeature/EditList/EditValueDumps.h"

namespace pelora {

PELORA_ACTION_DUMP_DEFINITION(LooksListFeature)
PELORA_STATE_DEFINITION(LooksListFeature)

}  // namespace pelora
