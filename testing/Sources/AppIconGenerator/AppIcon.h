// The application icon, painted at one size.
#pragma once

#include <QImage>
#include <vector>

namespace pelora::testing {

// The sizes the icon theme gets a PNG of.
const std::vector<int>& appIconSizes();

// The icon at `size` x `size` pixels, transparent around its tile.
QImage paintAppIcon(int size);

}  // namespace pelora::testing
