// The dump and diff of a project window's actions and state, for test
// failures and runtime issues: a unit of their own, since they code the
// requests and records the actions carry. The boxed children's dumps are
// calls (FeatureStore/BoxedValue.h), so their headers stay out.
#include "ProjectFeature/ProjectFeature.h"

#include "Dumping/Dump.h"

namespace pelora {

PELORA_ACTION_DUMP_DEFINITION(ProjectFeature)
PELORA_STATE_DEFINITION(ProjectFeature)

}  // namespace pelora
