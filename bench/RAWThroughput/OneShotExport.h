// A RAW file developed into a 16-bit TIFF the way an export of one photo
// runs: the photo's rendering information read from the file, the export
// render at native size with the default edit or an adjusted one, its
// output rendered into RGBA16 sRGB band by band and streamed into an RGB
// TIFF. The benchmark runs it in its own process and in a child process.
#pragma once

#include <cstdint>
#include <filesystem>

namespace pelora::bench {

enum class OneShotEdit { standard, adjusted };

struct OneShotResult {
  // Only when asked for, FNV-1a over the visible bytes of each plane, row
  // by row: the decoded native-domain image rendered as RGBAf (a decode of
  // its own) and the RGBA16 output.
  std::uint64_t decodedHash = 0;
  std::uint64_t outputHash = 0;
  int width = 0, height = 0;
  // The steps: the photo's information, the export render's decode, its
  // pixels rendered and written as the TIFF.
  double infoSeconds = 0, decodeSeconds = 0, renderSeconds = 0;
};

// Throws std::runtime_error naming the step that failed.
OneShotResult exportRAWToTIFF(const std::filesystem::path& raw, const std::filesystem::path& tiff, OneShotEdit edit,
                              bool hashes = false);

}  // namespace pelora::bench
