// The symbol images of the geometry editor's tool bar, by their system
// names: the style kit's own symbol where it has one, else the icon theme's
// image of that name, else a small drawing of ours.
#pragma once

#include <string_view>

#include "PeloraStyles/ChicletButtons.h"

namespace pelora {

ChicletLabel geometrySymbol(std::string_view name);

}  // namespace pelora
