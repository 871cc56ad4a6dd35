/*
 * Draws the thumbnail of a project package: the cover picture, scaled to fit inside a black panel
 * with rounded, transparent corners, written as a PNG. writeThumbnail leads the way: it resolves
 * the package path, opens and checks the cover, has it decoded and turned upright, draws it on a
 * canvas and moves the finished file into place. The JPEG decoder also fixes the canvas size,
 * since it is the first to know the picture's dimensions and orientation. libjpeg and libpng
 * report errors by long jumps, so the objects that must survive a failure belong to the callers of
 * the functions that set the jump. Failures come back as a one-line text with a status.
 */
#include "CoverThumbnail.h"

#include <jpeglib.h>
#include <png.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "ImageEngine/Inks.h"

namespace pelora::thumbnailer {

namespace {

// Looked for directly inside the package folder.
constexpr const char* coverFileName = "Project.jpg";
// The corner radius is given for a thumbnail of this side and scales with the requested side.
constexpr double referenceSide = 1280;
constexpr double referenceRadius = 6;
// Below about 3.4 px a rounded corner still covers part of the corner pixel,
// and the panel would show a grey corner instead of a rounded one.
constexpr double smallestRadius = 4;
// Left free on each side, so the cover gets at most 90 percent of the canvas in either direction.
constexpr double marginFraction = 0.05;
// zlib's fastest level: a thumbnail is small and read once, and the default
// level spends more time compressing than decoding the cover.
constexpr int pngCompressionLevel = 1;
// What a cover may cost. A file larger than any cover the application
// writes is refused unread; a picture is decoded into at most this many
// pixels (larger ones are reduced while they are read, so a header that
// claims 65500 × 65500 costs no more than a real cover); a progressive
// file, which must hold the coefficients of the whole picture while it
// decodes, whatever the scale, is refused beyond this many bytes of them.
constexpr off_t maximumCoverBytes = off_t(256) << 20;
// That is 16,777,216 pixels, counted after libjpeg's own scaling.
constexpr long long maximumDecodedPixels = 4096LL * 4096;
constexpr long long maximumCoefficientBytes = 128LL << 20;

// Newlines are replaced because a path may contain them and the message has to stay on one line.
std::string failureText(const std::string& what, const std::string& path, const std::string& why) {
  std::string text = "pelora-thumbnailer: " + what + " " + path;
  if (!why.empty()) text += ": " + why;
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

// Returns -1 for anything but a hexadecimal digit, which the caller takes as a broken escape.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A local path from a path or a file:// URI (host empty or "localhost");
// nothing for another URI or an undecodable one.
std::optional<std::string> packagePath(const std::string& input) {
  constexpr std::string_view scheme = "file://";
  if (input.size() < scheme.size() ||
      !std::equal(scheme.begin(), scheme.end(), input.begin(),
                  [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); })) {
    return input;
  }
  std::string rest = input.substr(scheme.size());
  // The first slash ends the host and begins the path: "localhost/a" gives the host "localhost"
  // and the path "/a".
  const auto slash = rest.find('/');
  if (slash == std::string::npos) return std::nullopt;
  const std::string host = rest.substr(0, slash);
  if (!host.empty() && host != "localhost") return std::nullopt;
  std::string path;
  for (std::size_t i = slash; i < rest.size(); ++i) {
    // A bare ? or # ends the path; as part of a file name they arrive escaped and are decoded
    // below.
    if (rest[i] == '?' || rest[i] == '#') break;
    if (rest[i] != '%') {
      path += rest[i];
      continue;
    }
    // The bounds test comes first, so an escape cut off by the end of the text counts as broken.
    // "%41" gives 4 * 16 + 1 = 65, the letter A. "%00" is refused because a zero byte would end
    // the path early in the system calls.
    const int high = i + 2 < rest.size() ? hexValue(rest[i + 1]) : -1;
    const int low = i + 2 < rest.size() ? hexValue(rest[i + 2]) : -1;
    if (high < 0 || low < 0 || (high == 0 && low == 0)) return std::nullopt;
    path += static_cast<char>(high * 16 + low);
    // Skips the two digits; the loop's own step passes the percent sign.
    i += 2;
  }
  return path;
}

// --- JPEG decoding -------------------------------------------------------

struct JPEGErrors {
  // Has to stay the first member: jpegFailed gets a pointer to the manager and casts it to the
  // whole struct.
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX] = {};
};

// Replaces libjpeg's default handler, which ends the process. libjpeg does not expect this
// function to return, so it formats the message while the decoder's state is still there and then
// jumps back into decodeStored.
void jpegFailed(j_common_ptr info) {
  auto* errors = reinterpret_cast<JPEGErrors*>(info->err);
  info->err->format_message(info, errors->message);
  std::longjmp(errors->jump, 1);
}

// Warnings and trace messages are dropped; a damaged file that libjpeg can still read yields a
// picture.
void jpegWarning(j_common_ptr, int) {}

// Orientations 5 to 8 involve a quarter turn, so width and height change places.
bool swapsAxes(int orientation) { return orientation >= 5 && orientation <= 8; }

// Where the pixel (x, y) of the upright picture lies in the stored one.
void storedPixel(int orientation, int x, int y, int storedWidth, int storedHeight, int& sx, int& sy) {
  // For 5 to 8, x runs along the stored height. With orientation 6 and a stored picture of 4 by 3,
  // the upright one is 3 by 4: its pixel (0, 0) comes from stored (0, 2), the bottom left corner,
  // and (2, 0) from stored (0, 0). Values outside 2 to 8 leave the picture as it is.
  switch (orientation) {
    case 2: sx = storedWidth - 1 - x; sy = y; break;
    case 3: sx = storedWidth - 1 - x; sy = storedHeight - 1 - y; break;
    case 4: sx = x; sy = storedHeight - 1 - y; break;
    case 5: sx = y; sy = x; break;
    case 6: sx = y; sy = storedHeight - 1 - x; break;
    case 7: sx = storedWidth - 1 - y; sy = storedHeight - 1 - x; break;
    case 8: sx = storedWidth - 1 - y; sy = x; break;
    default: sx = x; sy = y; break;
  }
}

struct Decoded {
  Pixels stored;   // RGB, as the file stores it
  Pixels upright;  // RGB, orientation applied
  std::vector<std::uint8_t> row;
  std::vector<std::uint32_t> sums;  // one reduced row being gathered
  int orientation = 1;
  Size canvas;
  char error[JMSG_LENGTH_MAX] = {};
};

// Decodes `file` into `decoded.stored` at the smallest DCT scale whose picture
// still covers the canvas at `longestSide`. Every object that outlives a
// failure lives in `decoded`, outside this frame, so the error jump skips no
// destructor.
bool decodeStored(std::FILE* file, int longestSide, Decoded& decoded) {
  // Zeroed so that the destroy call after the jump also works when creating the decompressor is
  // what failed.
  jpeg_decompress_struct info{};
  JPEGErrors errors{};
  info.err = jpeg_std_error(&errors.manager);
  // Set after jpeg_std_error, which fills in the default handlers, and before any call that can
  // fail.
  errors.manager.error_exit = jpegFailed;
  errors.manager.emit_message = jpegWarning;
  // Errors in the libjpeg calls below come back here. The message is copied out because `errors`
  // ends with this frame.
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&info);
    std::memcpy(decoded.error, errors.message, sizeof decoded.error);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, file);
  // Must precede jpeg_read_header, which otherwise discards the APP1 markers. The limit is large
  // enough to keep a marker whole.
  jpeg_save_markers(&info, JPEG_APP0 + 1, 0xffff);
  jpeg_read_header(&info, TRUE);

  // A file can hold several APP1 markers, XMP data for one. Those without an orientation give 1,
  // so the search goes on until another value turns up.
  for (jpeg_saved_marker_ptr marker = info.marker_list; marker; marker = marker->next) {
    if (marker->marker == JPEG_APP0 + 1) {
      decoded.orientation = exifOrientation(marker->data, marker->data_length);
      if (decoded.orientation != 1) break;
    }
  }
  const int width = static_cast<int>(info.image_width);
  const int height = static_cast<int>(info.image_height);
  const bool swapped = swapsAxes(decoded.orientation);
  // The canvas is measured for the upright picture; the needed size is then swapped back, because
  // libjpeg scales the picture as stored.
  decoded.canvas = swapped ? canvasSize(height, width, longestSide) : canvasSize(width, height, longestSide);
  const int neededWidth = swapped ? decoded.canvas.height : decoded.canvas.width;
  const int neededHeight = swapped ? decoded.canvas.width : decoded.canvas.height;
  unsigned scale = 8;
  // Takes the smallest scale of m eighths that still covers the canvas. For 4000 by 3000 and a
  // longest side of 256 the canvas is 256 by 192, and m = 1 already gives 500 by 375. Adding 7
  // rounds up. If no reduced size is enough, the scale stays at 8/8.
  for (unsigned m = 1; m < 8; ++m) {
    const long scaledWidth = (static_cast<long>(width) * m + 7) / 8;
    const long scaledHeight = (static_cast<long>(height) * m + 7) / 8;
    if (scaledWidth >= neededWidth && scaledHeight >= neededHeight) {
      scale = m;
      break;
    }
  }
  info.scale_num = scale;
  info.scale_denom = 8;
  // libjpeg does not convert CMYK or YCCK to RGB, so these are read as four inks and turned into
  // RGB row by row below.
  const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  if (jpeg_has_multiple_scans(&info)) {
    // Each JBLOCK holds 64 coefficients of two bytes, 128 bytes in all, so the limit is 1,048,576
    // blocks over all components. The sum is made before jpeg_start_decompress, which is where
    // that memory would be allocated.
    long long coefficients = 0;
    for (int c = 0; c < info.num_components; ++c)
      coefficients += static_cast<long long>(info.comp_info[c].width_in_blocks) *
                      info.comp_info[c].height_in_blocks * static_cast<long long>(sizeof(JBLOCK));
    if (coefficients > maximumCoefficientBytes) {
      // This refusal returns directly instead of jumping, so it has to release the decompressor
      // itself.
      jpeg_destroy_decompress(&info);
      std::snprintf(decoded.error, sizeof decoded.error, "a progressive picture of %d x %d is too large", width,
                    height);
      return false;
    }
  }
  jpeg_calc_output_dimensions(&info);
  // For 8192 by 8192 the count is 67,108,864, above the limit at reduce = 1 and exactly four times
  // it, so the loop stops at reduce = 2.
  const long long outputPixels = static_cast<long long>(info.output_width) * info.output_height;
  // Every `reduce` × `reduce` block of decoded pixels becomes one stored pixel.
  int reduce = 1;
  while (outputPixels > maximumDecodedPixels * reduce * reduce) ++reduce;
  jpeg_start_decompress(&info);
  const int outputWidth = static_cast<int>(info.output_width);
  const int outputHeight = static_cast<int>(info.output_height);
  // Rounded up, so an incomplete block at the right or bottom edge still gets a pixel.
  decoded.stored = Pixels((outputWidth + reduce - 1) / reduce, (outputHeight + reduce - 1) / reduce, 3);
  decoded.row.resize(static_cast<std::size_t>(info.output_width) * info.output_components);
  decoded.sums.assign(static_cast<std::size_t>(decoded.stored.width) * 3, 0);
  while (info.output_scanline < info.output_height) {
    // Read before the call below, which advances output_scanline, so y is the index of the row
    // about to be decoded.
    const int y = static_cast<int>(info.output_scanline);
    JSAMPROW rows[] = {decoded.row.data()};
    jpeg_read_scanlines(&info, rows, 1);
    for (int x = 0; x < outputWidth; ++x) {
      std::uint32_t* sum = &decoded.sums[static_cast<std::size_t>(x / reduce) * 3];
      if (cmyk) {
        const std::uint8_t* p = &decoded.row[static_cast<std::size_t>(x) * 4];
        // The fourth component is the black ink, which dims each of the three colours.
        for (int c = 0; c < 3; ++c) sum[c] += lightLeftByInks(jpegInk(p[c]), jpegInk(p[3]), 255);
      } else {
        const std::uint8_t* p = &decoded.row[static_cast<std::size_t>(x) * 3];
        for (int c = 0; c < 3; ++c) sum[c] += p[c];
      }
    }
    // The block's last row (or the picture's): its mean goes out.
    if ((y + 1) % reduce == 0 || y + 1 == outputHeight) {
      // The last block may hold fewer rows: with a height of 5 and reduce = 2, row 4 closes a
      // block of one. Columns are limited in the same way, so the mean is taken over the pixels
      // that exist.
      const int rowsGathered = (y % reduce) + 1;
      std::uint8_t* out = decoded.stored.at(0, y / reduce);
      for (int x = 0; x < decoded.stored.width; ++x) {
        const int columns = std::min(reduce, outputWidth - x * reduce);
        const std::uint32_t count = static_cast<std::uint32_t>(columns * rowsGathered);
        for (int c = 0; c < 3; ++c) {
          std::uint32_t& sum = decoded.sums[static_cast<std::size_t>(x) * 3 + c];
          // Half the count is added to round to nearest: a sum of 10 over 4 pixels gives 12 / 4 =
          // 3. Each sum is then cleared for the next block.
          out[x * 3 + c] = static_cast<std::uint8_t>((sum + count / 2) / count);
          sum = 0;
        }
      }
    }
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

// Decodes the cover and turns it upright.
bool decodeCover(std::FILE* file, int longestSide, Decoded& decoded) {
  if (!decodeStored(file, longestSide, decoded)) return false;
  const Pixels& stored = decoded.stored;
  // An upright picture is moved, not copied, which leaves decoded.stored without its pixels.
  if (decoded.orientation == 1) {
    decoded.upright = std::move(decoded.stored);
    return true;
  }
  decoded.upright = swapsAxes(decoded.orientation) ? Pixels(stored.height, stored.width, 3)
                                                   : Pixels(stored.width, stored.height, 3);
  for (int y = 0; y < decoded.upright.height; ++y) {
    for (int x = 0; x < decoded.upright.width; ++x) {
      int sx = 0;
      int sy = 0;
      storedPixel(decoded.orientation, x, y, stored.width, stored.height, sx, sy);
      std::memcpy(decoded.upright.at(x, y), stored.at(sx, sy), 3);
    }
  }
  return true;
}

// --- Drawing -------------------------------------------------------------

// The share of each source pixel in each destination pixel along one axis:
// destination pixel i covers [i, i + 1] ∩ [start, start + length], which
// maps linearly onto [0, sourceLength].
struct Tap {
  int source;
  double weight;
};
struct AxisMap {
  std::vector<double> coverage;             // of each destination pixel by the picture
  std::vector<std::vector<Tap>> taps;       // normalised source weights
};

// With start 0.5, length 2 and four source pixels, destination pixel 0 is half covered and reads
// source 0, pixel 1 is fully covered and takes half each of 1 and 2, pixel 2 is half covered and
// reads 3. Pixels beyond that have coverage 0 and no taps. The length must be above zero, as it is
// divided by.
AxisMap mapAxis(int destinationLength, double start, double length, int sourceLength) {
  AxisMap map;
  map.coverage.assign(destinationLength, 0);
  map.taps.resize(destinationLength);
  const double end = start + length;
  const double toSource = sourceLength / length;
  for (int i = 0; i < destinationLength; ++i) {
    const double a = std::max<double>(i, start);
    const double b = std::min<double>(i + 1, end);
    if (b <= a) continue;
    map.coverage[i] = b - a;
    const double ua = (a - start) * toSource;
    const double ub = (b - start) * toSource;
    double total = 0;
    auto& taps = map.taps[i];
    for (int s = std::max(0, static_cast<int>(std::floor(ua))); s < sourceLength && s < ub; ++s) {
      const double w = std::min<double>(s + 1, ub) - std::max<double>(s, ua);
      if (w > 0) {
        taps.push_back({s, w});
        total += w;
      }
    }
    // Rounding can leave a very thin overlap without any weight. The nearest source pixel then
    // stands in, and the division below never meets a total of zero.
    if (taps.empty()) {
      taps.push_back({std::clamp(static_cast<int>(ua), 0, sourceLength - 1), 1});
      continue;
    }
    // The weights of a pixel add up to 1, so an edge pixel keeps its full colour here and is
    // dimmed by its coverage alone.
    for (auto& t : taps) t.weight /= total;
  }
  return map;
}

// How much of pixel (x, y) lies inside the rounded rectangle over the whole
// canvas: 1 away from the corners, sampled 8 × 8 inside the corner squares.
double panelCoverage(int x, int y, int width, int height, double radius) {
  // The centre of the corner circle on this axis, or -1 when the pixel touches no corner band.
  // With width 100 and radius 6, x = 94 gets the centre 94 and x = 93 gets -1.
  const double cx = x < radius ? radius : (x + 1 > width - radius ? width - radius : -1);
  const double cy = y < radius ? radius : (y + 1 > height - radius ? height - radius : -1);
  if (cx < 0 || cy < 0) return 1;
  int inside = 0;
  for (int j = 0; j < 8; ++j) {
    for (int i = 0; i < 8; ++i) {
      const double px = x + (i + 0.5) / 8;
      const double py = y + (j + 0.5) / 8;
      // With a fractional radius a pixel can straddle the edge of the corner square; its samples
      // beyond that edge count as inside.
      const bool inCornerSquare = (px < radius || px > width - radius) && (py < radius || py > height - radius);
      if (!inCornerSquare || (px - cx) * (px - cx) + (py - cy) * (py - cy) <= radius * radius) ++inside;
    }
  }
  return inside / 64.0;
}

std::uint8_t toByte(double v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

// --- PNG writing ----------------------------------------------------------

void pngFailed(png_structp png, png_const_charp message) {
  // This is the string given to png_create_write_struct. It belongs to the caller of writePNG, so
  // the text survives the jump.
  auto* text = static_cast<std::string*>(png_get_error_ptr(png));
  if (text) *text = message;
  png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) {}

// Returns false on any libpng error, after releasing libpng's structures. The file stays open
// either way, as closing it is the caller's task.
bool writePNG(std::FILE* file, const Pixels& canvas, std::string& error) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, pngFailed, pngWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  png_init_io(png, file);
  png_set_compression_level(png, pngCompressionLevel);
  png_set_IHDR(png, info, canvas.width, canvas.height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < canvas.height; ++y) png_write_row(png, canvas.at(0, y));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

// Scales the cover down to the longest side and never up: 4000 by 3000 at 256 gives 256 by 192,
// while 100 by 50 stays as it is. Each side is at least 1, so a very flat cover keeps a row of
// pixels. Without valid dimensions the canvas is a square.
Size canvasSize(int coverWidth, int coverHeight, int longestSide) {
  if (coverWidth <= 0 || coverHeight <= 0) return {longestSide, longestSide};
  const double longer = std::max(coverWidth, coverHeight);
  const double scale = std::min(1.0, longestSide / longer);
  const auto side = [&](int length) { return std::max(1, static_cast<int>(std::lround(length * scale))); };
  return {side(coverWidth), side(coverHeight)};
}

// Fits the cover into the area inside the margins, keeps its proportions and centres it. On a 100
// by 100 canvas that area is 90 by 90 at (5, 5); a cover of 200 by 100 is wider than it, so it is
// drawn 90 by 45 at (5, 27.5). An empty result means that there is nothing to draw.
Rect coverRect(double canvasWidth, double canvasHeight, double coverWidth, double coverHeight) {
  if (coverWidth <= 0 || coverHeight <= 0) return {};
  const Rect target{canvasWidth * marginFraction, canvasHeight * marginFraction,
                    canvasWidth * (1 - 2 * marginFraction), canvasHeight * (1 - 2 * marginFraction)};
  if (target.empty()) return {};
  const double imageAspect = coverWidth / coverHeight;
  const double targetAspect = target.width / target.height;
  double drawWidth;
  double drawHeight;
  if (imageAspect > targetAspect) {
    drawWidth = target.width;
    drawHeight = target.width / imageAspect;
  } else {
    drawHeight = target.height;
    drawWidth = target.height * imageAspect;
  }
  return {target.x + (target.width - drawWidth) * 0.5, target.y + (target.height - drawHeight) * 0.5, drawWidth,
          drawHeight};
}

// At 256 the scaled radius would be 1.2, so the minimum of 4 applies; at 1024 it is 4.8.
double cornerRadius(int longestSide) {
  return std::max(smallestRadius, referenceRadius * longestSide / referenceSide);
}

// Resamples in two steps for each canvas row: the cover rows under it are first blended into
// rowSum at the cover's full width, then each pixel blends the columns it needs from there. The
// canvas has four channels and the cover three. An empty cover leaves a black panel.
void drawCover(Pixels& canvas, const Pixels& cover, double radius) {
  const Rect destination = cover.width > 0 && cover.height > 0
                               ? coverRect(canvas.width, canvas.height, cover.width, cover.height)
                               : Rect{};
  AxisMap columns;
  AxisMap rows;
  if (!destination.empty()) {
    columns = mapAxis(canvas.width, destination.x, destination.width, cover.width);
    rows = mapAxis(canvas.height, destination.y, destination.height, cover.height);
  }
  std::vector<double> rowSum(static_cast<std::size_t>(cover.width) * 3);
  for (int y = 0; y < canvas.height; ++y) {
    const double rowCoverage = destination.empty() ? 0 : rows.coverage[y];
    if (rowCoverage > 0) {
      std::fill(rowSum.begin(), rowSum.end(), 0.0);
      for (const Tap& t : rows.taps[y]) {
        const std::uint8_t* source = cover.at(0, t.source);
        for (std::size_t i = 0; i < rowSum.size(); ++i) rowSum[i] += t.weight * source[i];
      }
    }
    for (int x = 0; x < canvas.width; ++x) {
      std::uint8_t* out = canvas.at(x, y);
      double colour[3] = {0, 0, 0};
      // The coverages of both axes multiply: a corner pixel of the picture covered by half each
      // way counts as a quarter.
      const double pictureCoverage = rowCoverage > 0 ? rowCoverage * columns.coverage[x] : 0;
      if (pictureCoverage > 0) {
        for (const Tap& t : columns.taps[x]) {
          for (int c = 0; c < 3; ++c) colour[c] += t.weight * rowSum[static_cast<std::size_t>(t.source) * 3 + c];
        }
      }
      // The picture over black; the panel's rounded edge is the alpha.
      for (int c = 0; c < 3; ++c) out[c] = toByte(colour[c] * pictureCoverage);
      // PNG stores colour that is not multiplied by alpha, so the rounded edge changes this
      // channel alone.
      out[3] = toByte(255 * panelCoverage(x, y, canvas.width, canvas.height, radius));
    }
  }
}

// Walks the first TIFF directory of an Exif block for the orientation. Anything missing, cut short
// or out of range gives 1, the upright orientation.
int exifOrientation(const std::uint8_t* app1, std::size_t length) {
  static constexpr std::uint8_t header[] = {'E', 'x', 'i', 'f', 0, 0};
  // Eight bytes beyond the Exif header are the TIFF header, so the byte order and the directory
  // offset can be read without another test.
  if (length < sizeof header + 8 || std::memcmp(app1, header, sizeof header) != 0) return 1;
  const std::uint8_t* tiff = app1 + sizeof header;
  const std::size_t size = length - sizeof header;
  const bool little = tiff[0] == 'I' && tiff[1] == 'I';
  if (!little && !(tiff[0] == 'M' && tiff[1] == 'M')) return 1;
  // The bytes 12 01 read as 0x0112 in little-endian order, and 01 12 do in big-endian order.
  const auto u16 = [&](std::size_t at) -> unsigned {
    return little ? tiff[at] | tiff[at + 1] << 8 : tiff[at] << 8 | tiff[at + 1];
  };
  const auto u32 = [&](std::size_t at) -> std::uint32_t {
    return little ? u16(at) | static_cast<std::uint32_t>(u16(at + 2)) << 16
                  : static_cast<std::uint32_t>(u16(at)) << 16 | u16(at + 2);
  };
  const std::uint32_t ifd = u32(4);
  // Offsets count from the TIFF header, not from the marker. size is at least 8 here, so the
  // subtraction cannot wrap, and the two bytes of the entry count lie inside the block.
  if (ifd > size - 2 || ifd < 8) return 1;
  const unsigned count = u16(ifd);
  for (unsigned i = 0; i < count; ++i) {
    const std::size_t entry = ifd + 2 + static_cast<std::size_t>(i) * 12;
    // The count comes from the file, so each 12-byte entry is checked against the block before it
    // is read.
    if (entry + 12 > size) return 1;
    // Tag 0x0112 is the orientation and type 3 a 16-bit number. Such a value sits in the first two
    // bytes of the entry's value field, at offset 8, in either byte order.
    if (u16(entry) == 0x0112 && u16(entry + 2) == 3) {
      const unsigned value = u16(entry + 8);
      return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
    }
  }
  return 1;
}

// Returns nothing on success. The output path changes only at the final rename, so a failure
// before it leaves an existing thumbnail as it was.
std::optional<Failure> writeThumbnail(const std::string& package, int longestSide, const std::string& outputPath) {
  const auto folder = packagePath(package);
  struct stat status {};
  if (!folder || ::stat(folder->c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
    return Failure{1, failureText("not a project package:", folder.value_or(package), "")};
  }
  const std::string coverPath = *folder + "/" + coverFileName;
  // Opened without waiting, so that a FIFO cannot hold the open, and read
  // only when it is a regular file of a cover's size: a FIFO, a socket or a
  // device (or a link to one) fails at once.
  const int coverDescriptor = ::open(coverPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (coverDescriptor < 0) return Failure{1, failureText("cannot read the cover", coverPath, std::strerror(errno))};
  struct stat coverStatus {};
  // Stays empty while the cover is acceptable. The last test of the chain also makes the
  // descriptor blocking again, as ordinary reads expect.
  std::string refusal;
  if (::fstat(coverDescriptor, &coverStatus) != 0)
    refusal = std::strerror(errno);
  else if (!S_ISREG(coverStatus.st_mode))
    refusal = "not a regular file";
  else if (coverStatus.st_size > maximumCoverBytes)
    refusal = "larger than any cover";
  else if (const int flags = ::fcntl(coverDescriptor, F_GETFL); flags < 0 ||
                                                               ::fcntl(coverDescriptor, F_SETFL, flags & ~O_NONBLOCK) != 0)
    refusal = std::strerror(errno);
  // On success the stream owns the descriptor, and fclose closes both.
  std::FILE* coverFile = refusal.empty() ? ::fdopen(coverDescriptor, "rb") : nullptr;
  if (!coverFile) {
    // Reached by a refusal or by a failed fdopen. errno is read before the close, which could
    // change it, and the descriptor is closed by hand because no stream took it over.
    if (refusal.empty()) refusal = std::strerror(errno);
    ::close(coverDescriptor);
    return Failure{1, failureText("cannot read the cover", coverPath, refusal)};
  }
  Decoded decoded;
  // The result is kept until the file is closed, so both outcomes close it.
  const bool read = decodeCover(coverFile, longestSide, decoded);
  std::fclose(coverFile);
  if (!read) return Failure{1, failureText("cannot read the cover", coverPath, decoded.error)};

  Pixels canvas(decoded.canvas.width, decoded.canvas.height, 4);
  // The radius follows the requested side, not the canvas, so a small cover that is not enlarged
  // gets the same corners as a large one.
  drawCover(canvas, decoded.upright, cornerRadius(longestSide));

  // Next to the output, so that the rename stays within one file system. mkstemp replaces the six
  // X with a unique ending.
  std::string temporary = outputPath + ".XXXXXX";
  const int descriptor = ::mkstemp(temporary.data());
  if (descriptor < 0) return Failure{1, failureText("cannot write", outputPath, std::strerror(errno))};
  // mkstemp makes the file private; a thumbnail gets the mode of any new file.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(descriptor, 0666 & ~mask);
  std::string error;
  std::FILE* out = ::fdopen(descriptor, "wb");
  bool written = out && writePNG(out, canvas, error);
  if (out) {
    // Flushing first brings out delayed write errors while errno can still be read. The call
    // stands before `written` so that it runs even after a failure, as does the fclose below. A
    // message from libpng is kept in preference to errno.
    written = std::fflush(out) == 0 && written;
    if (error.empty() && !written) error = std::strerror(errno);
    written = std::fclose(out) == 0 && written;
  } else {
    error = std::strerror(errno);
    ::close(descriptor);
  }
  // Renamed only once the file is complete and closed, so a reader finds either the old thumbnail
  // or the whole new one.
  if (written && ::rename(temporary.c_str(), outputPath.c_str()) != 0) {
    written = false;
    error = std::strerror(errno);
  }
  // Each failure after mkstemp ends here, a failed rename included, so no temporary file is left
  // beside the output.
  if (!written) {
    ::unlink(temporary.c_str());
    return Failure{1, failureText("cannot write", outputPath, error)};
  }
  return std::nullopt;
}

}  // namespace pelora::thumbnailer
