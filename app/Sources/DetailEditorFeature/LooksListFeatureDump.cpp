// The dump and diff of the looks column's actions: a dropped document's is
// its whole JSON form, so they are compiled here, apart from the reducer.
#include "DetailEditorFeature/LooksListFeature.h"

namespace pelora {

PELORA_ACTION_DUMP_DEFINITION(LooksListFeature)

}  // namespace pelora
