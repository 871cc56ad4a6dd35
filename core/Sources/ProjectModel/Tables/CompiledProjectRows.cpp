#include "ProjectModel/Tables/CompiledRecords.h"

namespace pelora {
PELORA_DETAIL_COMPILED_PROJECT_ROWS()
// The project row's column groups, declared extern in their own headers.
template std::optional<NavConfig> detail::readGroupValue<NavConfig>(RowReader&);
template void detail::bindRecordColumns<NavConfig>(Statement&, int&, const NavConfig&);
template std::optional<ViewSettings> detail::readGroupValue<ViewSettings>(RowReader&);
template void detail::bindRecordColumns<ViewSettings>(Statement&, int&, const ViewSettings&);
}  // namespace pelora
