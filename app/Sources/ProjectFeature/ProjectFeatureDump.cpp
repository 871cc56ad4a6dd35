// The actions' copy, move, destruction, equality, dump and diff, and the
// state's equality, dump and diff, of a project window, for the store, test
// failures and runtime issues: a unit of their own, since they code the
// requests and records the actions carry. The boxed children's dumps and
// equalities are calls (FeatureStore/BoxedValue.h) and the boxed cases'
// copies are defined in ProjectFeature.cpp, so the children's headers stay
// out, and ProjectFeature.cpp, which needs them all, keeps within a unit's
// budget.
#include "ProjectFeature/ProjectFeature.h"

#include "Dumping/Dump.h"

namespace pelora {

PELORA_ACTION_DEFINITION(ProjectFeature)
PELORA_STATE_DEFINITION(ProjectFeature)

}  // namespace pelora
