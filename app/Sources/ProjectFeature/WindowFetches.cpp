// The fetched fields of the window and its primary area: each observation is
// compiled here once; the headers that hold the fields declare them extern.
#include "ProjectFeature/Primary/LightboxItemFeature.h"
#include "ProjectFeature/Primary/PrimaryFeature.h"
#include "ProjectFeature/Primary/WorkingSetFeature.h"
#include "ProjectFeature/ProjectFeature.h"

namespace pelora {

template class SharedFetch<NavConfig>;
template class SharedFetch<WorkingSet::Value>;
template class SharedFetch<std::optional<ResolvedPhoto>>;
template class SharedFetch<std::vector<SourceImage>>;
template class SharedFetch<std::int64_t>;
template class SharedFetch<WorkingSetRequest::Value>;
template class SharedFetch<WorkingSetIds>;
template class SharedFetch<WorkingSetSelectionValue>;

}  // namespace pelora
