// What printing inks show where no profile says more, one rule for every
// reader of CMYK pixels here (the image readers and the file managers'
// cover thumbnailer, which links nothing else of the application). Light to
// include: no dependencies.
#pragma once

#include <cstdint>

namespace pelora {

// The light a colour channel keeps under its own ink and the black ink:
// (1 − ink) × (1 − black) of white, read as sRGB, on samples of 0 (no ink)
// to `full` (full ink), rounded. libtiff's, libjpeg's users' and the
// desktop's image readers convert so.
constexpr std::uint32_t lightLeftByInks(std::uint32_t ink, std::uint32_t black, std::uint32_t full) {
  const std::uint64_t light = std::uint64_t{full - ink} * (full - black);
  return static_cast<std::uint32_t>((light + full / 2) / full);
}

// A CMYK JPEG stores its inks inverted, as Adobe's software writes them (and
// every such JPEG follows it): a stored sample s is the ink 255 − s.
constexpr std::uint32_t jpegInk(std::uint8_t stored) { return 255u - stored; }

}  // namespace pelora
