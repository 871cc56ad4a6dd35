// The window's zoom choice and an image view's scale preference are the same
// three choices under two sets of names; each maps case for case onto the
// other, so a view's preference can be a writable view of the zoom setting.
#pragma once

#include "InteractiveImageView/ImageScalePreference.h"
#include "ProjectModel/Browsing/ViewSettings.h"

namespace pelora {

ImageScalePreference imageScalePreference(const ZoomSettings& zoom);
ZoomSettings zoomSettings(const ImageScalePreference& preference);

}  // namespace pelora
