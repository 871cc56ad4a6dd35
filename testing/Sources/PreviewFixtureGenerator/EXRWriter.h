// A minimal OpenEXR writer for fixtures: single-part scanline file, no
// compression, 32-bit float channels A, B, G, R (stored in that order, as
// the format requires channels sorted by name).
#pragma once

#include <filesystem>
#include <vector>

namespace pelora::testing {

// `rgba` holds width × height pixels of four floats, top row first.
void writeEXR(const std::filesystem::path& file, int width, int height, const std::vector<float>& rgba);

}  // namespace pelora::testing
