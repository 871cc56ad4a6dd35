// The actions' and the state's copy, equality, dump and diff, compiled once,
// and those its parent's boxes call.
#include "ImportingFeature/ImportDialogFeature/ImportDialogFeature.h"

namespace pelora {

PELORA_ACTION_DEFINITION(ImportDialogFeature)
PELORA_STATE_DEFINITION(ImportDialogFeature)
PELORA_BOXED_FEATURE_DEFINITION(ImportDialogFeature)

}  // namespace pelora
