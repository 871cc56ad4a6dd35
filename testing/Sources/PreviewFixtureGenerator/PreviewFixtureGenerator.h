// Writes the sample files of the preview fixtures (images, lookup tables, a
// printer colour profile) into a resource folder with the subfolders
// "Images", "LUTs" and "ColorProfiles". Every file is synthetic and made
// deterministically, so builds and tests see the same bytes.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace pelora::testing {

// Writes every generated fixture below `root`; returns the files written.
// Throws std::runtime_error naming the file that could not be written.
std::vector<std::filesystem::path> writePreviewFixtures(const std::filesystem::path& root);

// A 3D lookup table in the .cube text format (red index fastest) of a
// per-channel level mapping f, sampled `size` times per axis.
std::string cubeText(const std::string& title, int size, double (*f)(double));

}  // namespace pelora::testing
