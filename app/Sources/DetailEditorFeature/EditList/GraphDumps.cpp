// The dumps and diffs of the graphs (EditValueDumps.h).
#include "DetailEditorFeature/EditList/EditValueDumps.h"

namespace pelora {

#define PELORA_EDIT_VALUE_DUMPS(T)                          \
  template void dumpInto<T>(std::string&, const T&);       \
  template void diffInto<T>(DiffLines&, const std::string&, const T&, const T&);
PELORA_GRAPHS_DUMPED(PELORA_EDIT_VALUE_DUMPS)
#undef PELORA_EDIT_VALUE_DUMPS

}  // namespace pelora
