// The dump and diff of the primary area's actions and state, for test
// failures and runtime issues: a unit of their own, since they code the
// edits and photos the actions and state carry. The boxed children's dumps
// are calls (FeatureStore/BoxedValue.h), so their headers stay out.
#include "ProjectFeature/Primary/PrimaryFeature.h"

#include "Dumping/Dump.h"

namespace pelora {

PELORA_ACTION_DUMP_DEFINITION(PrimaryFeature::Destination)
PELORA_ACTION_DUMP_DEFINITION(PrimaryFeature)
PELORA_STATE_DEFINITION(PrimaryFeature)
PELORA_BOXED_FEATURE_DEFINITION(PrimaryFeature)

}  // namespace pelora
