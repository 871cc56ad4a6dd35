/*
 * Expands one macro inside the namespace, with an empty prefix argument.
 */
#include "ProjectModel/Tables/CompiledRecords.h"

namespace pelora {
PELORA_DETAIL_COMPILED_GRAPH_CODINGS()
}  // namespace pelora
