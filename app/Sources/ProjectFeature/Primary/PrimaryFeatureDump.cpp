// The actions' copy, move, destruction, equality, dump and diff, and the
// state's equality, dump and diff, of the primary area, for the store, test
// failures and runtime issues: a unit of their own, since they code the
// edits and photos the actions and state carry. The boxed children's dumps
// and equalities are calls (FeatureStore/BoxedValue.h) and the boxed cases'
// copies are defined in PrimaryFeature.cpp, so the children's headers stay
// out: where they are complete, the actions' copies and equality cost
// more to compile.
#include "ProjectFeature/Primary/PrimaryFeature.h"

#include "Dumping/Dump.h"

namespace pelora {

PELORA_ACTION_DEFINITION(PrimaryFeature::Destination)
PELORA_ACTION_DEFINITION(PrimaryFeature)
PELORA_STATE_DEFINITION(PrimaryFeature)
PELORA_BOXED_FEATURE_DEFINITION(PrimaryFeature)

}  // namespace pelora
