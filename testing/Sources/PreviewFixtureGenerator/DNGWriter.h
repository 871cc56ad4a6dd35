// A minimal DNG writer for test and preview fixtures: one uncompressed
// 16-bit Bayer (RGGB) raw image in IFD 0, camera RGB equal to linear sRGB
// (ColorMatrix1 is the XYZ-to-linear-sRGB matrix, D65), neutral white balance.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace pelora::testing {

struct DNGDescription {
  int width = 0, height = 0;  // even
  std::string make = "Pelora", model = "Synthetic Camera";
  int orientation = 1;         // TIFF orientation 1...8
  std::uint16_t blackLevel = 256;
  std::uint16_t whiteLevel = 16383;
  // Linear scene colour at a pixel (x right, y down), 0...1 per channel.
  std::function<void(int x, int y, double rgb[3])> scene;
};

// Throws std::runtime_error naming the file when it cannot be written.
void writeDNG(const std::filesystem::path& file, const DNGDescription& description);

}  // namespace pelora::testing
