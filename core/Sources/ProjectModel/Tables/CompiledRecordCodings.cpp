/*
 * Defines the JSON coding instantiations that CompiledRecords.h declares extern.
 */
#include "ProjectModel/Tables/CompiledRecords.h"

namespace pelora {
PELORA_DETAIL_COMPILED_RECORD_CODINGS()
}  // namespace pelora
