#include "ProjectModel/Tables/CompiledRecords.h"

namespace pelora {
PELORA_DETAIL_COMPILED_PROJECT_ROWS()
}  // namespace pelora
