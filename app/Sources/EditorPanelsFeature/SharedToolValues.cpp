// The snapshots of each look-graph tool and of its Control, and the dumps of
// the tools (SharedEditValues.h).
#include "EditorPanelsFeature/SharedEditValues.h"

namespace pelora::detail {

#define PELORA_SHARED_TOOL_SNAPSHOTS(T)                                 \
  template std::unique_ptr<SharedSnapshot> makeSharedSnapshot<T>(void*); \
  template std::unique_ptr<SharedSnapshot> makeSharedSnapshot<Control<T>>(void*);
PELORA_EDIT_TOOLS(PELORA_SHARED_TOOL_SNAPSHOTS)
#undef PELORA_SHARED_TOOL_SNAPSHOTS

}  // namespace pelora::detail

namespace pelora {

#define PELORA_EDIT_VALUE_DUMP(T) template std::string dumpValue<T>(const T&);
PELORA_EDIT_TOOLS(PELORA_EDIT_VALUE_DUMP)
#undef PELORA_EDIT_VALUE_DUMP

}  // namespace pelora
