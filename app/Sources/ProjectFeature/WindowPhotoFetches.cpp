// The primary area's fetched photos: each observation is compiled here once;
// the headers that hold the fields declare them extern.
#include <optional>
#include <vector>

#include "PhotoInfoFeature/SourceImages.h"
#include "ProjectModel/Browsing/ResolvedPhoto.h"
#include "SharedFetch/SharedFetch.h"

namespace pelora {

template class SharedFetch<std::optional<ResolvedPhoto>>;
template class SharedFetch<std::vector<SourceImage>>;
PELORA_SHARED_INSTANTIATE(std::optional<ResolvedPhoto>)

}  // namespace pelora
