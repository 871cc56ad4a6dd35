// Draws a project package's cover for file managers: the package's
// Project.jpg, centred on a black rounded panel. Links nothing of the
// application; the contract between the two is that cover file, and the
// one rule both read CMYK inks by (ImageEngine/Inks.h, a header alone).
//
// Built on libjpeg and libpng alone: a thumbnail service starts one process
// per file, and loading a GUI toolkit would cost more than the drawing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pelora::thumbnailer {

// Width × height pixels, rows top first, `channels` bytes a pixel: 3 for the
// decoded cover (RGB), 4 for the canvas (RGBA, colour not premultiplied).
struct Pixels {
  int width = 0;
  int height = 0;
  int channels = 0;
  std::vector<std::uint8_t> bytes;

  Pixels() = default;
  Pixels(int w, int h, int c)
      : width(w), height(h), channels(c), bytes(static_cast<std::size_t>(w) * h * c) {}
  const std::uint8_t* at(int x, int y) const { return &bytes[(static_cast<std::size_t>(y) * width + x) * channels]; }
  std::uint8_t* at(int x, int y) { return &bytes[(static_cast<std::size_t>(y) * width + x) * channels]; }
};

struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};

struct Rect {
  double x = 0, y = 0, width = 0, height = 0;
  bool empty() const { return width <= 0 || height <= 0; }
};

// The canvas for a cover of `coverWidth` × `coverHeight` at `longestSide`:
// the longer side becomes min(longestSide, the cover's longer side), the
// aspect kept and the other side rounded to the nearest pixel (never below
// one). A cover with a side that is not positive gets a square canvas.
Size canvasSize(int coverWidth, int coverHeight, int longestSide);

// Where a cover lands on a canvas: the canvas inset by 5 % of its width on
// the left and right and 5 % of its height at the top and bottom, and inside
// that the largest rectangle of the cover's aspect, centred. Empty when the
// canvas or the cover has no area.
Rect coverRect(double canvasWidth, double canvasHeight, double coverWidth, double coverHeight);

// The panel's corner radius at `longestSide`: 6 at 1280, in proportion, at
// least 4, so that the corner pixel stays clear at every size.
double cornerRadius(int longestSide);

// Draws onto `canvas` (RGBA): transparent outside a rounded rectangle of
// `radius` over the whole canvas (edges anti-aliased), black inside, and
// `cover` (RGB) scaled into `coverRect` by area averaging, its edges covering
// the pixels they cross in proportion. A cover without area leaves the black
// panel alone.
void drawCover(Pixels& canvas, const Pixels& cover, double radius);

// The EXIF orientation (1...8) of a JPEG's APP1 block, 1 when absent or
// unreadable.
int exifOrientation(const std::uint8_t* app1, std::size_t length);

// The outcome of one thumbnail request.
struct Failure {
  int exitCode;         // 1: the cover or the output failed; 2: bad arguments
  std::string message;  // one line for stderr
};

// Reads `<package>/Project.jpg` (a path or a file:// URI), decoded at the
// smallest scale that still covers the canvas, EXIF orientation applied,
// draws it and writes a PNG to `outputPath` whole or not at all (a temporary
// file beside it, then a rename). A cover that is no regular file (a FIFO,
// a socket, a device) or is larger than any cover fails before it is read;
// a picture too large to hold even at the smallest scale is reduced while
// it is decoded, and a progressive one too large to decode fails at once.
std::optional<Failure> writeThumbnail(const std::string& package, int longestSide,
                                      const std::string& outputPath);

}  // namespace pelora::thumbnailer
