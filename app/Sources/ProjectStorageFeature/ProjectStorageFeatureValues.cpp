// The copies, moves, destruction, equality, dumps and diffs of the opening
// feature's actions and states. Their cases carry the opening's payloads,
// the window's external requests and the project window root's whole action
// and state, which cost as much to compile as the reducer: they compile in a
// unit of their own, which needs nothing but the feature's header.
#include "ProjectStorageFeature/ProjectStorageFeature.h"

namespace pelora {

PELORA_ACTION_DEFINITION(ConfiguredProject)
PELORA_STATE_DEFINITION(ConfiguredProject)
PELORA_ACTION_DEFINITION(ProjectStorageFeature::Destination)
PELORA_ACTION_DEFINITION(ProjectStorageFeature)
PELORA_STATE_DEFINITION(ProjectStorageFeature)

}  // namespace pelora
