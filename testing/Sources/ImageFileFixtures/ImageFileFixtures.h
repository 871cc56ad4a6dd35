// Small PNG, TIFF, JPEG, HEIC and lossy DNG files of chosen layouts, written
// with libpng, libtiff, libjpeg-turbo and libheif, and ICC profiles made with
// lcms2, for tests of image reading.
// Samples are numbers, 0…1 for integer samples (floating-point samples may
// leave that range), pixel by pixel, top row first, channels interleaved
// (grey or red, green, blue, then the extra samples). Writers throw
// std::runtime_error when the library refuses the file.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ImageEngine/Image.h"

namespace pelora::testing {

struct PNGFixture {
  int width = 1;
  int height = 1;
  int bitDepth = 8;  // 8 or 16; grey without alpha also 1, 2 or 4
  bool gray = true;
  bool alpha = false;
  // A tRNS shade of grey (grey without alpha only), as a sample value.
  std::optional<double> transparentShade{};
  std::vector<double> samples{};
  std::vector<std::uint8_t> icc{};
  // The colour chunks: gAMA (the file's gamma, 1/2.2 for sRGB's), cHRM
  // (white, red, green and blue, CIE xy) and sRGB, each written when given.
  std::optional<double> gamma{};
  std::optional<std::array<double, 8>> chromaticities{};
  bool srgb = false;
  bool interlaced = false;  // Adam7
};
void writePNG(const std::filesystem::path& path, const PNGFixture& fixture);
// An animated PNG of two frames of one layout: `first` is its image data,
// the picture a reader of PNG alone shows, and its first frame; `second`
// follows in the chunks such readers pass over.
void writeAnimatedPNG(const std::filesystem::path& path, const PNGFixture& first, const PNGFixture& second);

struct TIFFFixture {
  enum class Kind { unsignedInteger, floatingPoint };
  // Grey, RGB, and the layouts only libtiff's RGBA reader serves, whose
  // samples are given as RGB all the same: a palette (the distinct colours
  // in order of first appearance, at most 2^bitsPerSample of them), YCbCr
  // compressed as JPEG (libtiff converting the RGB, 2 × 2 subsampling) and
  // CMYK inks (c = 1 − r, m = 1 − g, y = 1 − b, no black). Those, and grey
  // of fewer than 8 bits, are written in strips without extra samples.
  // `inks` is CMYK of every layout, its samples the four inks (0 none, 1
  // full); `cieLab` and `iccLab` L*a*b*, their samples L* (0...100), a* and
  // b* (−128...127) in the encoding of each (a* and b* signed, or offset by
  // half the range), 8 or 16 bits.
  enum class Photometric { minIsBlack, minIsWhite, rgb, palette, ycbcr, separated, inks, cieLab, iccLab };
  int width = 1;
  int height = 1;
  // 8 or 16 for integers, 16 (half) or 32 for floats; grey and palettes may
  // also take 1, 2 or 4 (packed, first pixel in the high bits); YCbCr and
  // CMYK 8. Grey, RGB and inks also take 12 (packed) and 32 for integers.
  int bitsPerSample = 8;
  Kind kind = Kind::unsignedInteger;
  Photometric photometric = Photometric::rgb;
  int extraSamples = 0;  // the first is alpha
  bool associatedAlpha = false;
  bool planar = false;     // one plane per sample
  int tileSize = 0;        // 0: strips
  int rowsPerStrip = 1;    // YCbCr: a multiple of 16
  bool bigEndian = false;
  // Deflate with the predictor of the sample kind. libtiff 4.5 writes
  // floating-point predictor data of big-endian files byte-swapped, so the
  // writer refuses that pair.
  bool compressed = false;
  // A BigTIFF file (64-bit offsets) instead of a classic one.
  bool bigTIFF = false;
  // The camera tags of the first directory; empty writes none.
  std::string make{}, model{};
  // The Orientation tag (1...8) of the first directory; 0 writes none.
  int orientation = 0;
  // The WhitePoint tag (CIE xy); none writes none.
  std::optional<std::array<double, 2>> whitePoint{};
  std::vector<double> samples{};
  std::vector<std::uint8_t> icc{};
};
void writeTIFF(const std::filesystem::path& path, const TIFFFixture& fixture);

// A lossy DNG as phones and converters write them: a linear (demosaicked)
// image of 8-bit RGB in tiles of `tileSize` pixels, each a baseline JPEG of
// noise (so the file is large: over 100 KB a 256-pixel tile), camera RGB
// equal to linear sRGB. The directory and its tag data come first, the
// tiles after them in order, so a copy cut short keeps a whole directory.
struct LossyDNGFixture {
  int width = 512, height = 512;
  int tileSize = 256;
  unsigned seed = 1;
};
void writeLossyDNG(const std::filesystem::path& path, const LossyDNGFixture& fixture);

// A JPEG of one flat colour (0...255 per channel) with an EXIF orientation
// and, when `thumbnailWidth` > 0, an embedded EXIF thumbnail of that size in
// another flat colour, so a reader's choice between the two can be seen.
struct JPEGFixture {
  int width = 1, height = 1;
  std::uint8_t red = 128, green = 128, blue = 128;
  int orientation = 1;
  int thumbnailWidth = 0, thumbnailHeight = 0;
  std::uint8_t thumbnailRed = 255, thumbnailGreen = 0, thumbnailBlue = 0;
  // The EXIF capture date, "YYYY:MM:DD HH:MM:SS"; none writes none.
  std::optional<std::string> dateTimeOriginal;
  // When set, the main image is this scene (sRGB 0...255 at a pixel, x
  // right, y down) instead of the flat colour, at `quality` (1...100), and
  // the EXIF block carries a camera's usual tags (make, model, exposure,
  // aperture, ISO, focal length, lens), as photos from a card do.
  std::function<void(int x, int y, std::uint8_t rgb[3])> scene = {};
  int quality = 95;
  // GPS position tags, in degrees (south and west negative); written only
  // when both are given.
  std::optional<double> gpsLatitude{}, gpsLongitude{};
  // An ICC profile embedded in APP2 markers, as cameras and phones embed
  // theirs; empty writes none.
  std::vector<std::uint8_t> icc{};
  // The flat colour as four CMYK inks instead of RGB (no scene).
  bool cmyk = false;
};
void writeJPEG(const std::filesystem::path& path, const JPEGFixture& fixture);

// An MPO as stereo cameras and phones write one: the JPEG of each frame (as
// `writeJPEG` writes it) one after another, the first carrying, after its
// EXIF block, the "MPF" segment whose index gives each frame's size and
// place (the first the representative one, all of a stereo pair's type).
void writeMPO(const std::filesystem::path& path, const std::vector<JPEGFixture>& frames);

// A JPEG as `writeJPEG` writes `first`, with the EXIF block of `second`
// after its own, as an editor leaves one of its own after the camera's.
void writeJPEGOfTwoEXIFBlocks(const std::filesystem::path& path, const JPEGFixture& first, const JPEGFixture& second);

// A HEIC as phones write one: stored pixels of four flat quadrants (sRGB
// 0...255: top left, top right, bottom left, bottom right), the container's
// rotation and mirroring (`irot`, `imir`) of the EXIF orientation
// `containerOrientation` (1 writes neither), and an EXIF block naming the
// camera ("Pelora", "Phone") with `exifOrientation` (0 writes none). Its
// `ispe` holds the stored size, and each image lists its rotation and
// mirroring after its other properties, as phones and the standard have it
// (so libheif's own width and height of it are those of the turned picture).
// With `codec` AV1 it is an AVIF.
struct HEICFixture {
  enum class Codec { hevc, av1 };
  int width = 64, height = 48;  // the stored pixels
  int containerOrientation = 1;
  int exifOrientation = 0;
  // An XMP packet holding this `tiff:Orientation` (0 writes none).
  int xmpOrientation = 0;
  Codec codec = Codec::hevc;
  std::array<std::array<std::uint8_t, 3>, 4> quadrants = {
      {{{220, 40, 40}}, {{40, 200, 40}}, {{40, 60, 220}}, {{230, 230, 230}}}};
  // A pattern that differs in every pixel laid over the quadrants, so that
  // the image data grows with the size (for files cut inside their data).
  bool textured = false;
  // An alpha plane: each quadrant's alpha (0...255) as coded. With
  // `alphaLimitedRange` (AV1 only) its sequence headers say it is coded in
  // limited range, its samples as given: 16 is then transparent, 235 opaque.
  std::optional<std::array<std::uint8_t, 4>> quadrantAlpha{};
  bool alphaLimitedRange = false;
  // A clean aperture (`clap`) of the primary image as x, y, width and height
  // in its stored pixels, listed before its rotation and mirroring, as
  // cameras crop a picture coded in whole blocks: libheif decodes that
  // area alone. None without; not with an alpha plane.
  std::optional<std::array<int, 4>> cleanAperture{};

  // The quadrants' colours as the stored pixels show under the EXIF
  // orientation `orientation` (1...8), in the order of `quadrantColours`.
  std::array<std::array<int, 3>, 4> shownQuadrants(int orientation) const;
};
void writeHEIC(const std::filesystem::path& path, const HEICFixture& fixture);

// Crops the primary image of a HEIF (of one extent an item, as libheif
// writes it) to `width` × `height` of its stored pixels from (`x`, `y`): a
// `clap` property added to `ipco` and listed for the item before its
// rotation and mirroring, the offsets of the items' data moved with the
// boxes.
void addCleanAperture(const std::filesystem::path& path, int x, int y, int width, int height);

// Marks the AV1 alpha plane of an AVIF (or its grid's tiles) as coded in
// limited range (`color_range` 0 in each of its sequence headers, in `av1C`
// and in its data), its samples left as they are: no Debian encoder writes
// one.
void markAVIFAlphaLimited(const std::filesystem::path& path);

// Leaves the alpha plane of an AVIF or HEIC (as libavif's encoder and
// libheif write them, one extent an item) without a size of its own, as
// older versions of libavif wrote it: its item's association with an `ispe`
// taken out of `ipma`, the offsets of the items' data moved with the boxes.
void removeHEIFAlphaExtent(const std::filesystem::path& path);
// Codes the alpha plane of such an AVIF anew, a flat one of `width` ×
// `height` pixels (libheif's AV1 encoder, luma alone) placed after the
// file's boxes, its item's properties as they were (the fields of its
// `av1C` those of the new picture).
void recodeAVIFAlpha(const std::filesystem::path& path, int width, int height);

// A HEIF of one flat grey picture of `encodedWidth` × `encodedHeight`
// pixels, coded by libheif, in a file of our own writing whose image item
// declares `declaredWidth` × `declaredHeight` in its `ispe`, as damage or a
// faulty writer leaves one: with `codedWidth` and `codedHeight` (HEVC only)
// its sequence parameter set is rewritten to code a picture of that size,
// the picture's data left as it is. `inGrid` holds the item as the one tile
// of a grid of the declared size. With the sizes equal it is a sound file.
// Without `declaresSize` the coded item has no `ispe` at all (a grid keeps
// its own). The HEVC one of 64 × 48 coding 16384 × 12288 takes under 900
// bytes, under 400 without its `ispe`.
struct MisdeclaredHEIF {
  HEICFixture::Codec codec = HEICFixture::Codec::hevc;
  int encodedWidth = 64, encodedHeight = 64;
  int declaredWidth = 64, declaredHeight = 64;
  int codedWidth = 0, codedHeight = 0;
  bool inGrid = false;
  bool declaresSize = true;
};
void writeMisdeclaredHEIF(const std::filesystem::path& path, const MisdeclaredHEIF& fixture);

// Sound HEIF files of kinds libheif (1.15) does not decode, as conformance
// sets have them, each in a file of our own writing over a flat grey
// picture libheif coded: an identity (`iden`, turned by `irot`) of a
// hidden HEVC picture; a grid of two such identities; an AVC-coded picture
// (`avc1`: its type and configuration alone, over other bytes); and an AV1
// picture of spatial layers whose operating point (`a1op`) selects a layer
// smaller than its largest, its `ispe` that layer's size.
enum class UnreadHEIFKind { identity, identityOfIdentity, identityOfGrid, gridOfIdentities, avcCoded, layeredAV1 };
void writeUnreadHEIF(const std::filesystem::path& path, UnreadHEIFKind kind);

// Gives an existing PNG, JPEG or TIFF file an XMP packet holding the
// orientation `orientation` (`tiff:Orientation`) and nothing else, through
// exiv2; its EXIF is left as it is.
void writeXMPOrientation(const std::filesystem::path& path, int orientation);

// The colours of four quadrants (top left, top right, bottom left, bottom
// right) as a picture stored with them shows under the EXIF orientation
// `orientation` (1...8), in the same order.
std::array<std::array<int, 3>, 4> shownQuadrants(const std::array<std::array<std::uint8_t, 3>, 4>& quadrants,
                                                 int orientation);

// The samples (RGB, 0...1) of a `width` × `height` picture of four flat
// quadrants of those colours (0...255), for a TIFFFixture or PNGFixture.
std::vector<double> quadrantSamples(int width, int height,
                                    const std::array<std::array<std::uint8_t, 3>, 4>& quadrants);

// A TIFF of four flat quadrants in one of the layouts that only libtiff's
// RGBA reader serves, and the quadrants' colours (sRGB 0...255: top left,
// top right, bottom left, bottom right) as its stored pixels show them.
struct QuadrantTIFF {
  std::string layout;  // "palette, 8 bits", ...
  TIFFFixture fixture;
  std::array<std::array<std::uint8_t, 3>, 4> quadrants;
};
// Each such layout, 64 × 48 pixels in strips of 16 rows, without an
// Orientation: palettes of 8, 4 and 1 bits, grey of 4 and 1 bits (1 bit:
// black top left, white elsewhere), YCbCr as JPEG, CMYK.
std::vector<QuadrantTIFF> rgbaReaderQuadrantTIFFs();

// The sRGB colours (0...255, rounded) at the centres of the four quadrants of
// the image's extent: top left, top right, bottom left, bottom right.
std::array<std::array<int, 3>, 4> quadrantColours(const ImagePtr& image);
// The largest difference of one channel of one quadrant between the two.
int largestDifference(const std::array<std::array<int, 3>, 4>& a, const std::array<std::array<int, 3>, 4>& b);

// Adds the EXIF capture date `dateTimeOriginal` ("YYYY:MM:DD HH:MM:SS") to an
// existing JPEG, TIFF or DNG file, keeping its other metadata.
void writeCaptureDate(const std::filesystem::path& path, const std::string& dateTimeOriginal);

// Files whose headers claim `width` × `height` pixels over a few bytes of
// data, for tests that a reader checks a claimed size before it allocates
// for it: an 8 × 8 JPEG or PNG with the size fields of its header rewritten
// (a JPEG holds 16 bits a side); a TIFF of one 8-byte strip, grey of 8 bits,
// or RGBA of 32-bit floats; a DNG, that strip as 16-bit colour-filter-array
// data in IFD 0. The TIFF and DNG files are 10 KB long.
enum class ClaimedSizeFormat { jpeg, png, tiff, tiffFloatRGBA, dng };
void writeImageClaimingSize(const std::filesystem::path& path, ClaimedSizeFormat format, std::uint32_t width,
                            std::uint32_t height);

// Rewrites ImageWidth and ImageLength of IFD 0 of a TIFF (or DNG) in place;
// throws when a tag of 16 bits cannot hold the value.
void rewriteTIFFImageSize(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height);
// Rewrites the tag `tag` of IFD 0 of a TIFF (or DNG) in place, one number of
// 16 or 32 bits, to `value`: a directory damaged in one field. Throws when
// the directory has no such tag or a tag of 16 bits cannot hold the value.
void rewriteTIFFTag(const std::filesystem::path& path, std::uint16_t tag, std::uint32_t value);

// An uncompressed NEF as Nikon's 14-bit cameras write one ("NIKON Z 6"):
// IFD 0 a colour filter mosaic (RGGB) of `width` (a multiple of 4) ×
// `height` photosites of smooth mid-grey levels, its 14-bit samples packed
// four in seven bytes in one strip after the directory.
void writeUncompressedNEF(const std::filesystem::path& path, int width, int height);

// A Canon CRW (CIFF) file as the cameras wrote it, its image data left out:
// the make and model, a 3072 × 2048 sensor, and the capture time as the
// camera's wall clock counted in seconds from 1970-01-01 00:00:00 (the
// format's TimeStamp, no zone). LibRaw identifies it and exiv2 reads it.
void writeCRW(const std::filesystem::path& path, std::int64_t wallClockSeconds, const std::string& make = "Canon",
              const std::string& model = "Canon EOS 300D DIGITAL");

// The inks (cyan, magenta, yellow, black; 0...1) of an sRGB colour (0...1)
// with as much black as it holds: whose light (1 − ink) × (1 − black) is the
// colour again.
std::array<double, 4> cmykInks(const std::array<double, 3>& rgb);

// ICC bytes of a CMYK profile (an input profile, a table of 9 points a side
// to L*a*b*) whose inks show sRGB (1 − ink) × (1 − black / 2): its black is
// half as dark as the plain conversion's, so a reader that passes it over
// shows it.
std::vector<std::uint8_t> halfBlackInkProfile();

// The sRGB colour (0...255, not rounded) of CIE L*a*b* relative to ICC's D50
// white, or to `white` (CIE xy), by lcms2's L*a*b* profile.
std::array<double, 3> labToSRGB(const std::array<double, 3>& lab,
                                const std::optional<std::array<double, 2>>& white = std::nullopt);

// ICC bytes of a grey profile with a D50 white and a pure power curve.
std::vector<std::uint8_t> grayGammaProfile(double gamma);

// ICC bytes of the RGB profiles cameras and phones embed in their JPEGs: a
// version 2 sRGB profile whose curves are tables of 1,024 entries, as the
// classic "sRGB IEC61966-2.1" profile has them, and a version 4 Display P3
// profile with the sRGB curve as a parametric curve.
std::vector<std::uint8_t> cameraSRGBProfile();
std::vector<std::uint8_t> displayP3Profile();

// One file of each kind Pelora knows but does not read that no writer here
// makes: its name, the first bytes its writers begin with (a header and a
// few pixels), and the phrase that names its kind ("a QOI image", "a PDF
// document").
struct KindSample {
  std::string name;
  std::string bytes;
  std::string phrase;
};
std::vector<KindSample> unreadKindSamples();

// Files made by Debian's own tools, for the kinds and layouts no writer
// here makes (ImageMagick's `kImageMagick`, ExifTool, the encoders and
// reference decoders of the writers' table): runs `tool`, an absolute path,
// with `arguments`, never through a shell, its input /dev/null. What it
// prints goes where `streams` say. Why it could not, when it could not: the
// tool is not installed ("/usr/bin/convert is not installed"), or it
// failed. A test skips with that text, or fails with it.
struct ToolStreams {
  // Its standard output, written anew; none: with its errors.
  std::filesystem::path output{};
  // Its errors (and its output where `output` is none), added to the end of
  // the file; none: /dev/null.
  std::filesystem::path log{};
};
std::optional<std::string> runTool(const std::string& tool, const std::vector<std::string>& arguments,
                                   const ToolStreams& streams = {});
inline const std::string kImageMagick = "/usr/bin/convert";

}  // namespace pelora::testing
