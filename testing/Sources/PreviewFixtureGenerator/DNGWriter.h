// A minimal DNG writer for test and preview fixtures: one uncompressed
// 16-bit colour-filter-array image in IFD 0, camera RGB equal to linear sRGB
// (ColorMatrix1 is the XYZ-to-linear-sRGB matrix, D65), neutral white
// balance. The mosaic is a 2x2 Bayer cell in any phase or a 6x6 X-Trans
// cell; its origin is the active area's top-left photosite, as DNG
// specifies. Margins around the active area hold the black level.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace pelora::testing {

struct DNGDescription {
  int width = 0, height = 0;  // of the active (visible) area, any size
  std::string make = "Pelora", model = "Synthetic Camera";
  int orientation = 1;        // TIFF orientation 1...8
  std::uint16_t blackLevel = 256;
  std::uint16_t whiteLevel = 16383;
  // Linear scene colour at a pixel of the active area (x right, y down),
  // 0...1 per channel.
  std::function<void(int x, int y, double rgb[3])> scene;
  // The colour filter cell read row by row from the active area's origin:
  // four letters ("RGGB", "GRBG", "GBRG", "BGGR") or 36 for X-Trans.
  std::string cfa = "RGGB";
  // Photosites outside the active area (ActiveArea margins).
  int leftMargin = 0, topMargin = 0, rightMargin = 0, bottomMargin = 0;
  // Empty: `blackLevel` everywhere. Else 4 (2x2) or 36 (6x6) levels, row by
  // row, repeating from the active area's origin.
  std::vector<std::uint16_t> blackPattern;
  // Empty: no tag. Else the bytes of an OpcodeList3 tag (opcodes applied
  // after demosaicing), as encoded by the DNG opcode-list writer.
  std::vector<std::uint8_t> opcodeList3;
  // The capture tags in IFD 0 (as TIFF/EP places them): 0 or empty, no tag.
  float fNumber = 0, focalLength = 0;
  std::string lensModel;
  // Motorola byte order ("MM") instead of the machine's.
  bool bigEndian = false;
  // Empty: no tag. Else the LinearizationTable: stored sample s reads as
  // table[s] (the samples written are not mapped).
  std::vector<std::uint16_t> linearizationTable;
  // MaskedAreas as top, left, bottom, right in photosites of the whole
  // image (margins included); empty: no tag.
  std::vector<std::array<std::uint32_t, 4>> maskedAreas;
  // DefaultCropOrigin and DefaultCropSize as x, y, width and height in
  // photosites of the active area, as cameras write them (a few photosites
  // in from each edge); a width of 0 writes neither.
  std::array<float, 4> defaultCrop{};
};

// Throws std::runtime_error naming the file when the description is invalid
// or the file cannot be written.
void writeDNG(const std::filesystem::path& file, const DNGDescription& description);

// A smooth scene of slow colour waves, the benchmarks' stand-in for a photo:
// every tile holds detail, none is flat.
void colourWaves(int x, int y, double rgb[3]);
// The benchmarks' camera photo: `width` × `height` active photosites of
// `colourWaves`, with a margin of 8 photosites on the left and 6 on top.
DNGDescription colourWavesDNG(int width, int height);
// `file` written from `description` unless it exists already (a benchmark's
// cache); written under a temporary name first, so a run cut short leaves
// no half file under the final one.
std::filesystem::path cachedDNG(const std::filesystem::path& file, const DNGDescription& description);

}  // namespace pelora::testing
