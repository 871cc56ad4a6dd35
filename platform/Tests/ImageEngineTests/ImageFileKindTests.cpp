// What a file is, told from its first bytes by the table of image kinds: the
// reader that decodes it, the sentence that names a kind Pelora does not
// read, and what a file under a RAW file's or another kind's name is instead.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "ImageEngine/ImageContext.h"
#include "ImageEngine/ImageFile.h"
#include "ImageEngine/ImageFileKind.h"
#include "ImageFileFixtures/ImageFileFixtures.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;

std::string bytesOfFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// `size` bytes of `value`, least significant first; those past its four are
// zero.
std::string littleEndian(std::uint32_t value, int size) {
  std::string bytes;
  for (int i = 0; i < size; ++i) bytes.push_back(i < 4 ? static_cast<char>(value >> (8 * i) & 0xFF) : '\0');
  return bytes;
}

// A bitmap of 2 × 2 pixels: the file header with its two letters (and
// reserved words), then an information header of `headerSize` bytes that
// starts with its size, then the pixels.
std::string bitmap(std::string_view letters, std::uint32_t headerSize, std::uint32_t reserved = 0) {
  const std::uint32_t pixelsAt = 14 + headerSize;
  std::string header = littleEndian(headerSize, 4) + std::string(headerSize - 4, '\0');
  header.replace(4, 4, headerSize == 12 ? littleEndian(2, 2) + littleEndian(2, 2) : littleEndian(2, 4));
  return std::string(letters) + littleEndian(pixelsAt + 16, 4) + littleEndian(reserved, 4) +
         littleEndian(pixelsAt, 4) + header + std::string(16, '\x7F');
}

// An ISO media file's first box naming `brands` (the first the major one),
// and a box of nothing after it.
std::string isoMedia(std::initializer_list<std::string_view> brands) {
  std::string box;
  for (auto brand = brands.begin(); brand != brands.end(); ++brand) {
    box += *brand;
    if (brand == brands.begin()) box += std::string(4, '\0');  // the minor version
  }
  const auto size = static_cast<std::uint32_t>(8 + box.size());
  std::string bytes{static_cast<char>(size >> 24), static_cast<char>(size >> 16), static_cast<char>(size >> 8),
                    static_cast<char>(size)};
  return bytes + "ftyp" + box + std::string("\0\0\0\x08" "free", 8);
}

TEST(ImageFileKind, AnMPOReadsAsItsFirstPicture) {
  testing::TemporaryDirectory directory;
  const fs::path path = directory.path() / "DSCF0001.MPO";
  testing::writeMPO(path, {{.width = 64, .height = 48, .red = 200, .green = 40, .blue = 40},
                           {.width = 32, .height = 24, .red = 40, .green = 40, .blue = 200}});
  // Two pictures, the first with the index of both.
  const std::string bytes = bytesOfFile(path);
  ASSERT_NE(bytes.find(std::string("MPF\0", 4)), std::string::npos);
  ASSERT_NE(bytes.find("\xFF\xD8\xFF", 3), std::string::npos);

  EXPECT_EQ(readableImageKind(path), "JPEG");
  EXPECT_EQ(unreadableFileReason(path), std::nullopt);
  const ImagePtr read = readImageFileOrThrow(path);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->extent(), (Rect{0, 0, 64, 48}));
  ImageContext context;
  const PixelF pixel = context.readPixel(read, {32, 24}, ColorProfile::named(NamedColorSpace::sRGB));
  EXPECT_NEAR(pixel.r, 200 / 255.0, 3 / 255.0);
  EXPECT_NEAR(pixel.g, 40 / 255.0, 3 / 255.0);
  EXPECT_NEAR(pixel.b, 40 / 255.0, 3 / 255.0);
}

TEST(ImageFileKind, FilesAreToldByTheirFirstBytes) {
  testing::TemporaryDirectory directory;
  const auto at = [&](const char* name) { return directory.path() / name; };
  testing::writeJPEG(at("jpeg"), {.width = 16, .height = 16});
  testing::writeHEIC(at("heic"), {});
  testing::PNGFixture png;
  png.width = png.height = 4;
  png.samples.assign(4 * 4, 0.5);
  testing::writePNG(at("png"), png);
  testing::TIFFFixture tiff;
  tiff.width = tiff.height = 4;
  tiff.samples.assign(4 * 4 * 3, 0.5);
  testing::writeTIFF(at("tiff"), tiff);

  const auto notRead = [](const char* phrase) { return std::string("the file is ") + phrase + ", a kind Pelora does not read"; };
  const std::string bmp = notRead("a BMP image"), netpbm = notRead("a Netpbm image"), pcx = notRead("a PCX image"),
                    ico = notRead("an ICO image"), dds = notRead("a DDS image"), sgi = notRead("an SGI image"),
                    tga = notRead("a TGA image");
  const std::string text = "the file holds text, not an image";
  struct Case {
    const char* name;
    std::string bytes;
    std::optional<std::string> kind;      // readableImageKind
    std::optional<std::string> reason;    // unreadableFileReason
    std::optional<std::string> notRAW;    // notRAWFileReason
    std::optional<std::string> misnamed;  // misnamedFileReason
  };
  const Case cases[] = {
      // Bitmaps of every header: OS/2 1.x, OS/2 2.x whole and cut short,
      // Windows' versions 3 (with and without its masks), 4 and 5; reserved
      // words that a writer filled; OS/2's arrays, icons and pointers.
      {"os2-12.bmp", bitmap("BM", 12), {}, bmp, bmp, bmp},
      {"os2-16.bmp", bitmap("BM", 16), {}, bmp, bmp, bmp},
      {"os2-64.bmp", bitmap("BM", 64), {}, bmp, bmp, bmp},
      {"v3.bmp", bitmap("BM", 40), {}, bmp, bmp, bmp},
      {"v3-52.bmp", bitmap("BM", 52), {}, bmp, bmp, bmp},
      {"v3-56.bmp", bitmap("BM", 56), {}, bmp, bmp, bmp},
      {"v4.bmp", bitmap("BM", 108), {}, bmp, bmp, bmp},
      {"v5.bmp", bitmap("BM", 124), {}, bmp, bmp, bmp},
      {"reserved.bmp", bitmap("BM", 40, 0x00FF00FF), {}, bmp, bmp, bmp},
      {"array.bmp", "BA" + littleEndian(0, 12) + bitmap("BM", 64), {}, bmp, bmp, bmp},
      {"icon.bmp", bitmap("IC", 12), {}, bmp, bmp, bmp},
      {"pointer.bmp", bitmap("PT", 12), {}, bmp, bmp, bmp},
      {"colour-icon.bmp", bitmap("CI", 40), {}, bmp, bmp, bmp},
      {"colour-pointer.bmp", bitmap("CP", 64), {}, bmp, bmp, bmp},
      // Text that begins with a bitmap's letters.
      {"cars.bmp", "BMW and other cars\nof the eighties\n", {}, text, text, text},
      // The kinds read, under any name: a RAW reader names them, but not a
      // TIFF, whose layout RAW formats share, nor a CR3's ISO media file.
      {"jpeg.dng", bytesOfFile(at("jpeg")), "JPEG", {}, "the file is a JPEG image, not a RAW file",
       "the file is a JPEG image, but its name does not say so"},
      {"png.nef", bytesOfFile(at("png")), "PNG", {}, "the file is a PNG image, not a RAW file",
       "the file is a PNG image, but its name does not say so"},
      {"heic.cr3", bytesOfFile(at("heic")), "HEIF", {}, "the file is a HEIF image, not a RAW file",
       "the file is a HEIF image, but its name does not say so"},
      {"avif.arw", isoMedia({"avif", "mif1", "miaf"}), "AVIF", {}, "the file is an AVIF image, not a RAW file",
       "the file is an AVIF image, but its name does not say so"},
      {"tiff.dng", bytesOfFile(at("tiff")), "TIFF", {}, {}, "the file is a TIFF image, but its name does not say so"},
      {"crx.cr3", isoMedia({"crx ", "isom"}), "HEIF", {}, {}, {}},
      // Kinds not read, under a RAW file's name.
      {"gif.nef", "GIF89a" + std::string(20, '\0'), {}, "the file is a GIF image, a kind Pelora does not read",
       "the file is a GIF image, a kind Pelora does not read", "the file is a GIF image, a kind Pelora does not read"},
      {"clip.dng", isoMedia({"mp42", "isom"}), {}, "the file is an MPEG-4 video, a kind Pelora does not read",
       "the file is an MPEG-4 video, a kind Pelora does not read",
       "the file is an MPEG-4 video, a kind Pelora does not read"},
      {"noise.bin", std::string("\x01\x02\x03\x04\x05", 5) + std::string(64, '\0'), {}, {}, {}, {}},
      // Kinds known only to be named, by their first bytes under any name:
      // Netpbm's pixmap as bytes and grey map as text, ZSoft's PCX, a
      // Windows icon, a DirectDraw surface, a Silicon Graphics image.
      {"scan.ppm", "P6\n2 2\n255\n" + std::string(12, '\x80'), {}, netpbm, netpbm, netpbm},
      {"scan.jpg", "P2\n2 2\n255\n0 64\n128 255\n", {}, netpbm, netpbm, netpbm},
      {"paint.pcx", std::string("\x0A\x05\x01\x08", 4) + std::string(61, '\0') + "\x03" + std::string(62, '\0'), {},
       pcx, pcx, pcx},
      {"favicon.ico",
       std::string("\0\0\x01\0\x01\0\x10\x10\0\0\x01\0\x20\0", 14) + littleEndian(1128, 4) + littleEndian(22, 4) +
           std::string(40, '\0'),
       {}, ico, ico, ico},
      {"texture.dds", "DDS " + littleEndian(124, 4) + std::string(120, '\0'), {}, dds, dds, dds},
      {"render.bin", std::string("\x01\xDA\x00\x01\x00\x02\x00\x02\x00\x02\x00\x03", 12) + std::string(500, '\0'), {},
       sgi, sgi, sgi},
      // A TGA begins with no mark of its own: its name tells it, when its
      // first bytes show nothing else.
      {"art.tga", std::string("\0\0\x02", 3) + std::string(9, '\0') + "\x02\0\x02\0\x18\0" + std::string(12, '\x40'), {},
       tga, tga, tga},
      {"notes.tga", "a line of text\n", {}, text, text, text},
      // Text that begins as a Netpbm header does.
      {"plan.jpg", "P3 is the plan\n", {}, text, text, text},
      {"photo.tga", bytesOfFile(at("jpeg")), "JPEG", {}, "the file is a JPEG image, not a RAW file",
       "the file is a JPEG image, but its name does not say so"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(at(c.name), std::ios::binary) << c.bytes;
    EXPECT_EQ(readableImageKind(at(c.name)), c.kind);
    EXPECT_EQ(unreadableFileReason(at(c.name)), c.reason);
    EXPECT_EQ(notRAWFileReason(at(c.name)), c.notRAW);
    EXPECT_EQ(misnamedFileReason(at(c.name)), c.misnamed);
    if (c.kind) continue;
    // The reader says the same, and of a file of no kind it names the
    // kinds it reads.
    try {
      readImageFileOrThrow(at(c.name));
      ADD_FAILURE() << "read";
    } catch (const ImageFileError& error) {
      EXPECT_EQ(error.what(), c.reason.value_or("the file is not a JPEG, PNG, TIFF, HEIF or AVIF image"));
    }
  }
}

// The files ImageMagick writes of each kind Pelora knows but does not read,
// in the layouts it offers, each named by its kind (and so refused by the
// reader with that sentence).
TEST(ImageFileKind, EveryKindAWriterMakesIsNamed) {
  testing::TemporaryDirectory directory;
  const struct {
    const char* name;
    std::vector<std::string> options;
    const char* phrase;
  } cases[] = {
      {"pixmap.ppm", {}, "a Netpbm image"},
      {"text.ppm", {"-compress", "none"}, "a Netpbm image"},
      {"grey.pgm", {}, "a Netpbm image"},
      {"text.pgm", {"-compress", "none"}, "a Netpbm image"},
      {"bitmap.pbm", {}, "a Netpbm image"},
      {"text.pbm", {"-compress", "none"}, "a Netpbm image"},
      {"arbitrary.pam", {}, "a Netpbm image"},
      {"plain.tga", {}, "a TGA image"},
      {"runs.tga", {"-compress", "RLE"}, "a TGA image"},
      {"paint.pcx", {}, "a PCX image"},
      {"icon.ico", {}, "an ICO image"},
      {"compressed.dds", {}, "a DDS image"},
      {"plain.dds", {"-define", "dds:compression=none"}, "a DDS image"},
      {"render.sgi", {}, "an SGI image"},
      {"runs.sgi", {"-compress", "RLE"}, "an SGI image"},
      {"large.psb", {}, "a Photoshop image"},
      {"stream.j2k", {}, "a JPEG 2000 image"},
      {"boxed.jp2", {}, "a JPEG 2000 image"},
      {"scene.hdr", {}, "a Radiance HDR image"},
      {"depth.pfm", {}, "a PFM image"},
      {"film.dpx", {}, "a DPX image"},
      {"sky.fits", {}, "a FITS image"},
      {"icon.xpm", {}, "an XPM image"},
      {"screen.ras", {}, "a Sun raster image"},
      {"screen.sun", {}, "a Sun raster image"},
      {"window.xwd", {}, "an XWD image"},
      {"glyph.xbm", {}, "an XBM image"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = directory.path() / c.name;
    std::vector<std::string> arguments{"-size", "40x30", "gradient:red-blue"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    arguments.push_back(path.string());
    // ImageMagick 6's FITS writer ends with a failure's status after it
    // wrote the whole file: a file written stands.
    if (auto missing = testing::runTool(testing::kImageMagick, arguments))
      if (!fs::exists(path) || fs::file_size(path) == 0) GTEST_SKIP() << *missing;
    const std::string reason = std::string("the file is ") + c.phrase + ", a kind Pelora does not read";
    EXPECT_EQ(unreadableFileReason(path), reason);
    try {
      readImageFileOrThrow(path);
      ADD_FAILURE() << "read";
    } catch (const ImageFileError& error) {
      EXPECT_EQ(error.what(), reason);
    }
  }
}

// Each kind Pelora knows but does not read is named by its first bytes,
// under its own name, under the name of a kind that is read and under none
// the type table knows: the reason of a file of no kind, the reader's
// refusal and what a RAW reader or a misnamed file's check says.
TEST(ImageFileKind, EachUnreadKindIsNamedWhateverItsName) {
  testing::TemporaryDirectory directory;
  for (const testing::KindSample& sample : testing::unreadKindSamples()) {
    const std::string reason = "the file is " + sample.phrase + ", a kind Pelora does not read";
    const fs::path stem = fs::path(sample.name).stem();
    for (const fs::path& name : {fs::path(sample.name), fs::path(stem.string() + ".jpg"), stem / "data"}) {
      SCOPED_TRACE(name.string());
      const fs::path path = directory.path() / name;
      fs::create_directories(path.parent_path());
      std::ofstream(path, std::ios::binary) << sample.bytes;
      EXPECT_EQ(unreadableFileReason(path), reason);
      EXPECT_EQ(notRAWFileReason(path), reason);
      EXPECT_EQ(misnamedFileReason(path), reason);
      EXPECT_EQ(readableImageKind(path), std::nullopt);
      try {
        readImageFileOrThrow(path);
        ADD_FAILURE() << "read";
      } catch (const ImageFileError& error) {
        EXPECT_EQ(error.what(), reason);
      }
    }
  }
}

// Files no kind's first bytes show, though they begin as some kinds do:
// text (a C header of defines, PostScript that is no EPS, a FITS-like
// line), and ZIP archives of other things.
TEST(ImageFileKind, FilesThatResembleAKindAreNotNamedAsIt) {
  testing::TemporaryDirectory directory;
  const std::string text = "the file holds text, not an image";
  const std::string none = "the file is not a JPEG, PNG, TIFF, HEIF or AVIF image";
  const struct {
    const char* name;
    std::string bytes;
    std::optional<std::string> reason;  // unreadableFileReason; the reader's refusal is `none` without one
  } cases[] = {
      {"defines.xbm", "#define WIDTH 2\n#define HEIGHT 2\nint main() { return 0; }\n", text},
      {"sizes.xbm", "#define icon_width 2\n#define icon_height 2\n", text},
      {"letter.eps", "%!PS-Adobe-3.0\n%%Pages: 1\nshowpage\n", text},
      {"note.fits", "SIMPLE  = a note on the simple things\n", text},
      {"readme.hdr", "#? what a header\n", text},
      {"types.im", "Image type: a list of the kinds\n", text},
      {"notes.pdf", "Notes on the PDF format, %PDF-1.4\n", text},
      {"photos.ora", "PK\x03\x04" + std::string(26, '\0') + "mimetypeimage/jpeg" + std::string(8, '\0'), {}},
      {"archive.kra", "PK\x03\x04" + std::string(26, '\0') + "photo.jpg" + std::string(40, '\xFF'), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = directory.path() / c.name;
    std::ofstream(path, std::ios::binary) << c.bytes;
    EXPECT_EQ(unreadableFileReason(path), c.reason);
    try {
      readImageFileOrThrow(path);
      ADD_FAILURE() << "read";
    } catch (const ImageFileError& error) {
      EXPECT_EQ(error.what(), c.reason.value_or(none));
    }
  }
}

// An animated PNG is read as its image data, the first frame, which every
// reader of PNG alone shows.
TEST(ImageFileKind, AnAnimatedPNGReadsAsItsFirstFrame) {
  testing::TemporaryDirectory directory;
  const fs::path path = directory.path() / "wave.apng";
  const auto flat = [](double r, double g, double b) {
    testing::PNGFixture frame{.width = 8, .height = 6, .gray = false};
    for (int i = 0; i < 8 * 6; ++i) frame.samples.insert(frame.samples.end(), {r, g, b});
    return frame;
  };
  testing::writeAnimatedPNG(path, flat(0.8, 0.2, 0.1), flat(0.1, 0.2, 0.8));
  EXPECT_NE(bytesOfFile(path).find("acTL"), std::string::npos);
  const ImagePtr read = readImageFileOrThrow(path);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->extent(), (Rect{0, 0, 8, 6}));
  ImageContext context;
  const PixelF pixel = context.readPixel(read, {4, 3}, ColorProfile::named(NamedColorSpace::sRGB));
  EXPECT_NEAR(pixel.r, 0.8, 0.01);
  EXPECT_NEAR(pixel.b, 0.1, 0.01);
}

}  // namespace
}  // namespace pelora
