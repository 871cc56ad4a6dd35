// The drag data of the sidebar outline: a dragged row written under its
// own MIME type, and what a drag over the outline carries, read for the
// drop rules.
#pragma once

#include <memory>

#include "SidebarFeature/SidebarDrops.h"

class QMimeData;

namespace pelora {

// One row's id as compact JSON under the sidebar row's MIME type; none when
// the id does not encode.
std::unique_ptr<QMimeData> makeSidebarRowMimeData(const SidebarItemID& id);

// The sidebar row, the project items (of any project) and the local file
// URLs of `data`; a payload that does not decode counts as absent, and the
// files as none when any of them cannot be read.
SidebarDragContents sidebarDragContents(const QMimeData& data);

}  // namespace pelora
