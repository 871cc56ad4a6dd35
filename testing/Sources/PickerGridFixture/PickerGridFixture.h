// Camera-sized JPEGs for the picker grid's benchmark: smooth gradients with
// fine texture, so they compress and decode like photos rather than like a
// flat colour. Every file is derived from its seed, so each run writes the
// same bytes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace pelora::testing {

// One JPEG of `width` × `height` at quality 90, 4:2:0.
void writePhotoLikeJPEG(const std::filesystem::path& path, int width, int height, std::uint32_t seed);

// `count` such files "DSC_0000.jpg"... in `folder` (made if missing); their paths in order.
std::vector<std::filesystem::path> writePhotoLikeJPEGs(const std::filesystem::path& folder, int count, int width,
                                                       int height);

}  // namespace pelora::testing
