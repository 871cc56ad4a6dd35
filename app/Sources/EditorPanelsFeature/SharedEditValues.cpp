// The snapshots of the RAW input's roots and of the records inside the edit
// roots (SharedEditValues.h); those of the looks' roots are in
// SharedLookValues.cpp, the tools' in SharedToolValues.cpp. A unity build
// compiles the three in one unit with the tool controls (CMakeLists.txt).
#include "EditorPanelsFeature/SharedEditValues.h"

namespace pelora::detail {

#define PELORA_SHARED_SNAPSHOT(...) template std::unique_ptr<SharedSnapshot> makeSharedSnapshot<__VA_ARGS__>(void*);
PELORA_SHARED_INPUT_ROOTS(PELORA_SHARED_SNAPSHOT)
PELORA_SHARED_EDIT_RECORDS(PELORA_SHARED_SNAPSHOT)
#undef PELORA_SHARED_SNAPSHOT

}  // namespace pelora::detail
