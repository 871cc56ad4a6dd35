// The fetched fields of the window and its working set: each observation is
// compiled here once; the headers that hold the fields declare them extern.
// The fields' photos are in WindowPhotoFetches.cpp. These sources include
// only the fields' value types, not the features that hold them.
#include <cstdint>

#include "ProjectFeature/Primary/WorkingSetRequest.h"
#include "ProjectModel/Browsing/NavConfig.h"
#include "ProjectModel/WorkingSet/WorkingSet.h"
#include "ProjectStorage/ProjectLayout.h"
#include "SharedFetch/SharedFetch.h"

namespace pelora {

template class SharedFetch<NavConfig>;
template class SharedFetch<WorkingSet::Value>;
template class SharedFetch<std::int64_t>;
template class SharedFetch<WorkingSetRequest::Value>;
template class SharedFetch<WorkingSetIds>;
template class SharedFetch<WorkingSetSelectionValue>;
PELORA_SHARED_INSTANTIATE(NavConfig)
PELORA_SHARED_INSTANTIATE(WorkingSet::Value)
PELORA_SHARED_INSTANTIATE(std::optional<ProjectLocation>)

}  // namespace pelora
