// The equality, dump and diff of the grid's state and the dump and diff of
// its actions: apart from the reducer, since they compare and print every
// value the state observes (the working set, the cells' data, the project).
#include "PhotoGridFeature/PhotoGridFeature.h"

#include "Dumping/Dump.h"

namespace pelora {

PELORA_ACTION_DUMP_DEFINITION(PhotoGridFeature)
PELORA_STATE_DEFINITION(PhotoGridFeature)

}  // namespace pelora
