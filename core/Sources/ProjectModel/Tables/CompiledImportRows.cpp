/*
 * Defines the import item, batch and folder instantiations that CompiledRecords.h declares extern.
 */
#include "ProjectModel/Tables/CompiledRecords.h"

namespace pelora {
PELORA_DETAIL_COMPILED_IMPORT_ROWS()
}  // namespace pelora
