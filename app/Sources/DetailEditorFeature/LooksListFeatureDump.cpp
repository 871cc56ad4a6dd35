// The dump and diff of the looks column's actions: a dropped document's
// holds a look's formations and graph, so they are compiled here, apart from
// the reducer, and call the edit values' dumps compiled once.
#include "DetailEditorFeature/LooksListFeature.h"

#include "DetailEditorFeature/EditList/EditValueDumps.h"

namespace pelora {

PELORA_ACTION_DUMP_DEFINITION(LooksListFeature)

}  // namespace pelora
