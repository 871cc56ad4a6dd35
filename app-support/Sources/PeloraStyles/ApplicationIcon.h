// The application icon, painted from the shapes of its SVG source: the
// sizes of the icon theme's PNGs, and the icon the windows carry (so that a
// copy run from its build folder shows it as an installed one does).
#pragma once

#include <QIcon>
#include <QImage>
#include <vector>

namespace pelora {

// The sizes the icon theme gets a PNG of.
const std::vector<int>& appIconSizes();

// The icon at `size` x `size` pixels, transparent around its tile.
QImage paintAppIcon(int size);

// The icon at every size of `appIconSizes`.
QIcon applicationIcon();

}  // namespace pelora
