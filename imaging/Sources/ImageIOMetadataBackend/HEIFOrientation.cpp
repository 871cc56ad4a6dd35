// How a HEIF's primary image is turned: among the properties of the item
// `pitm` names, in the order `ipma` lists them, its `irot` and `imir`.
#include "ImageIOMetadataBackend/HEIFOrientation.h"

#include <array>

#include "ImageEngine/HEIFItems.h"
#include "ImageIOMetadataBackend/ImageIOMetadataBackend.h"

namespace pelora {

namespace {

// A turn as the matrix that maps a stored pixel's offset from the centre,
// x right and y down, to its place in the shown picture.
struct Turn {
  int a, b, c, d;  // x' = a x + b y, y' = c x + d y
  bool operator==(const Turn&) const = default;
  // This turn, then `next`.
  Turn then(const Turn& next) const {
    return {next.a * a + next.b * c, next.a * b + next.b * d, next.c * a + next.d * c, next.c * b + next.d * d};
  }
};

// The turns of the EXIF orientations 1...8.
constexpr std::array<Turn, 8> kOrientations = {{
    {1, 0, 0, 1},    // 1 up
    {-1, 0, 0, 1},   // 2 left and right exchanged
    {-1, 0, 0, -1},  // 3 half a turn
    {1, 0, 0, -1},   // 4 top and bottom exchanged
    {0, 1, 1, 0},    // 5 transposed
    {0, -1, 1, 0},   // 6 a quarter turn clockwise
    {0, -1, -1, 0},  // 7 transversed
    {0, 1, -1, 0},   // 8 a quarter turn counter-clockwise
}};

Turn turnOf(int orientation) { return kOrientations[static_cast<std::size_t>(orientation - 1)]; }

int orientationOf(const Turn& turn) {
  for (std::size_t i = 0; i < kOrientations.size(); ++i)
    if (kOrientations[i] == turn) return static_cast<int>(i) + 1;
  return 1;  // every product of the turns above is one of them
}

}  // namespace

std::optional<int> heifContainerOrientation(const std::filesystem::path& path) {
  const auto items = HEIFItems::read(path);
  if (!items || !items->primaryItem()) return std::nullopt;
  const auto properties = items->properties(*items->primaryItem());
  if (!properties) return std::nullopt;
  Turn turn = turnOf(1);
  for (const auto& [type, body] : *properties) {
    if (type == fourCC("irot")) {
      if (body.empty()) return std::nullopt;
      // Counter-clockwise in quarter turns: 8, 3 and 6 in EXIF's terms.
      constexpr int kRotations[] = {1, 8, 3, 6};
      turn = turn.then(turnOf(kRotations[body[0] & 3]));
    } else if (type == fourCC("imir")) {
      if (body.empty()) return std::nullopt;
      turn = turn.then(turnOf((body[0] & 1) != 0 ? 2 : 4));
    }
  }
  return orientationOf(turn);
}

std::optional<int> heifOrientationAfterDecoding(const std::filesystem::path& path) {
  const auto container = heifContainerOrientation(path);
  if (!container) return std::nullopt;
  if (*container != 1) return 1;
  try {
    // Without a turn of the container, the properties carry the EXIF one.
    const auto properties = copyImageIOProperties(URL::fileURL(path.string()));
    const auto exif = imageIOInteger(properties.primary, ImageIOProperty::orientation);
    return exif && *exif >= 1 && *exif <= 8 ? static_cast<int>(*exif) : 1;
  } catch (const ImageIOMetadataError&) {
    return 1;
  }
}

}  // namespace pelora
