// A RAW file developed into a 16-bit TIFF the way an export of one photo
// runs: the photo's rendering information read from the file, the export
// render at native size with the default edit or an adjusted one, the
// output rendered into RGBA16 sRGB and written as an RGB TIFF strip by
// strip. The benchmark runs it in its own process and in a child process.
#pragma once

#include <cstdint>
#include <filesystem>

namespace pelora::bench {

enum class OneShotEdit { standard, adjusted };

// FNV-1a over the visible bytes of each plane, row by row: the decoded
// native-domain image rendered as RGBAf (only when asked for) and the
// RGBA16 output.
struct OneShotHashes {
  std::uint64_t decoded = 0;
  std::uint64_t output = 0;
  int width = 0, height = 0;
};

// Throws std::runtime_error naming the step that failed.
OneShotHashes exportRAWToTIFF(const std::filesystem::path& raw, const std::filesystem::path& tiff, OneShotEdit edit,
                              bool hashDecoded = false);

}  // namespace pelora::bench
