// Photos rendered with a look the way the application renders them: the live
// render service over the live decoders reads the photo's rendering
// information, the look takes the place of the photo's look in a default
// edit (its formation type, formations and look graph, as applying a look
// does), and the export render forms the picture at the photo's native size.
// Lookup tables are read from wherever their sources point. Also the
// generated scenes the looks are judged on: a colour chart and three small
// scenes, written as DNG files of the DNG writer (camera RGB = linear sRGB).
#pragma once

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "EditingComponents/ResolvedLook.h"
#include "ImageEngine/Bitmap.h"

namespace pelora::testing {

// ------------------------------------------------------------ scenes

// The 24 patches of the colour checker chart, row by row from dark skin to
// black, as linear Rec. 709 values (the chart's sRGB values decoded).
const std::array<std::array<double, 3>, 24>& colourChartPatches();

// The chart as 6 × 4 patches of `patch` × `patch` pixels, `gap` pixels
// apart, on a surround of 5 % grey.
struct ColourChartLayout {
  int patch = 40;
  int gap = 8;
  int width() const { return gap + 6 * (patch + gap); }
  int height() const { return gap + 4 * (patch + gap); }
  // The patch's top-left pixel.
  int left(int index) const { return gap + (index % 6) * (patch + gap); }
  int top(int index) const { return gap + (index / 6) * (patch + gap); }
};
void writeColourChartDNG(const std::filesystem::path& file, const ColourChartLayout& layout = {});

// Scenes for judging looks, each in scene-linear light with highlights above
// diffuse white: "Landscape" (a sky with the sun, hills, a house and a red
// boat over water), "Portrait" (a lit face against a coloured backdrop) and
// "Night" (dark streets under lamps). 1200 × 800 pixels, held two stops
// down: render them with kLookSceneExposure.
std::vector<std::string> lookSceneNames();
void writeLookSceneDNG(const std::filesystem::path& file, const std::string& name);
inline constexpr double kLookSceneExposure = 2;

// ------------------------------------------------------------ rendering

class LookRenderer {
 public:
  // The render service with its own caches; its clients are the live ones,
  // the lens corrections none.
  LookRenderer();
  ~LookRenderer();
  LookRenderer(const LookRenderer&) = delete;
  LookRenderer& operator=(const LookRenderer&) = delete;

  // The photo at its native size in sRGB (RGBA, 32-bit floats), with `look`
  // in place of the photo's look, or with the default edit when none is
  // given, and the RAW input's exposure at `exposure` stops. Throws
  // std::runtime_error naming the photo when the service cannot read or
  // render it.
  Bitmap render(const std::filesystem::path& photo, const std::optional<ResolvedLook>& look,
                double exposure = 0) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace pelora::testing
