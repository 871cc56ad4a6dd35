// The snapshots of the looks' roots (SharedEditValues.h): the formations,
// a look graph's node and the balance; the dump of the balance.
#include "EditorPanelsFeature/SharedEditValues.h"

namespace pelora::detail {

#define PELORA_SHARED_SNAPSHOT(...) template std::unique_ptr<SharedSnapshot> makeSharedSnapshot<__VA_ARGS__>(void*);
PELORA_SHARED_LOOK_ROOTS(PELORA_SHARED_SNAPSHOT)
#undef PELORA_SHARED_SNAPSHOT

}  // namespace pelora::detail

namespace pelora {
template std::string dumpValue<BalanceValues>(const BalanceValues&);
}  // namespace pelora
