#include "UniformTypes/ImageKinds.h"

#include <gtest/gtest.h>

#include "UniformTypes/UTType.h"

namespace pelora {
namespace {

std::string upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return text;
}

// The type table and the kinds agree: every kind is an image type whose
// extensions, in either case, lead to it and to no earlier type.
TEST(ImageKinds, EveryKindIsAnImageTypeItsExtensionsLeadTo) {
  for (const ImageKind& kind : imageKinds()) {
    SCOPED_TRACE(kind.identifier);
    const UTType type(kind.identifier);
    EXPECT_TRUE(type.isDeclared());
    EXPECT_TRUE(type.isSubtype(UTType::image()));
    EXPECT_EQ(imageKindOfType(kind.identifier), &kind);
    EXPECT_EQ(type.filenameExtensions(), std::vector<std::string>(kind.extensions.begin(), kind.extensions.end()));
    for (const char* extension : kind.extensions) {
      EXPECT_EQ(UTType::fromFilenameExtension(extension), type) << extension;
      EXPECT_EQ(UTType::fromFilenameExtension(upper(extension)), type) << extension;
    }
    // A kind a sentence names has a name; a RAW kind is called a RAW file.
    EXPECT_EQ(kind.name == nullptr, type.conforms(UTType::rawImage()));
  }
  EXPECT_EQ(imageKindOfType("public.image"), nullptr);
  EXPECT_EQ(imageKindOfType("public.movie"), nullptr);
  // An MPO is an image of its own type: neither a JPEG, which pairs with a
  // RAW file of its name, nor a RAW file.
  const UTType mpo("public.mpo-image");
  EXPECT_FALSE(mpo.conforms(UTType::jpeg()));
  EXPECT_FALSE(mpo.conforms(UTType::rawImage()));
  EXPECT_EQ(imageKindOfType("public.mpo-image")->decoder, ImageDecoder::jpeg);
}

// The names the files of a kind go by: a JPEG saved from a browser on
// Windows, an animated PNG (read as the PNG it is), Photoshop's large
// documents, a bare JPEG 2000 codestream, and the kinds Pelora knows only
// to name.
TEST(ImageKinds, EachNameLeadsToItsKind) {
  const struct {
    const char* extension;
    const char* identifier;
    bool read;
    const char* phrase;
  } cases[] = {
      {"jfif", "public.jpeg", true, "a JPEG image"},
      {"JFIF", "public.jpeg", true, "a JPEG image"},
      {"apng", "public.png", true, "a PNG image"},
      {"psb", "com.adobe.photoshop-image", false, "a Photoshop image"},
      {"j2k", "public.jpeg-2000", false, "a JPEG 2000 image"},
      {"j2c", "public.jpeg-2000", false, "a JPEG 2000 image"},
      {"ppm", "public.pbm", false, "a Netpbm image"},
      {"pgm", "public.pbm", false, "a Netpbm image"},
      {"pbm", "public.pbm", false, "a Netpbm image"},
      {"tga", "com.truevision.tga-image", false, "a TGA image"},
      {"pcx", "com.zsoft.pcx-image", false, "a PCX image"},
      {"ico", "com.microsoft.ico", false, "an ICO image"},
      {"dds", "com.microsoft.dds", false, "a DDS image"},
      {"sgi", "com.sgi.sgi-image", false, "an SGI image"},
      {"hdr", "public.radiance", false, "a Radiance HDR image"},
      {"pfm", "public.pfm", false, "a PFM image"},
      {"dpx", "org.smpte.dpx-image", false, "a DPX image"},
      {"fits", "gov.nasa.fits-image", false, "a FITS image"},
      {"fts", "gov.nasa.fits-image", false, "a FITS image"},
      {"xpm", "public.xpixmap-image", false, "an XPM image"},
      {"ras", "com.sun.raster-image", false, "a Sun raster image"},
      {"xwd", "public.xwd-image", false, "an XWD image"},
      {"jls", "public.jpeg-ls", false, "a JPEG-LS image"},
      {"qoi", "org.qoiformat.qoi-image", false, "a QOI image"},
      {"icns", "com.apple.icns", false, "an ICNS image"},
      {"blp", "com.blizzard.blp-image", false, "a BLP image"},
      {"xbm", "public.xbitmap-image", false, "an XBM image"},
      {"im", "com.pythonware.im-image", false, "an IM image"},
      {"pdf", "com.adobe.pdf", false, "a PDF document"},
      {"xcf", "org.gimp.xcf", false, "a GIMP XCF document"},
      {"ora", "org.openraster.ora", false, "an OpenRaster document"},
      {"kra", "org.kde.krita.kra", false, "a Krita document"},
      {"eps", "com.adobe.encapsulated-postscript", false, "an EPS document"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.extension);
    const auto type = UTType::fromFilenameExtension(c.extension);
    ASSERT_TRUE(type);
    EXPECT_EQ(type->identifier(), c.identifier);
    EXPECT_TRUE(type->conforms(UTType::image()));
    const ImageKind* kind = imageKindOfType(type->identifier());
    ASSERT_NE(kind, nullptr);
    EXPECT_EQ(kind->isRead(), c.read);
    EXPECT_EQ(kind->phrase(), c.phrase);
  }
}

// A JPEG is a JPEG, however many segments come before its frame; only the
// frame header of JPEG-LS (or its parameters) makes a JPEG-LS codestream.
// ZIP archives are OpenRaster's and Krita's only with their type first.
TEST(ImageKinds, KindsThatShareTheirFirstBytesAreToldApart) {
  const auto segment = [](char marker, std::size_t length) {
    return std::string("\xFF") + marker + static_cast<char>(length >> 8) + static_cast<char>(length & 0xFF) +
           std::string(length - 2, '\0');
  };
  const std::string soi = "\xFF\xD8";
  const std::string sof55 = "\xFF\xF7\x00\x0B" + std::string(9, '\1');
  const auto zip = [](std::string_view first) {
    return "PK\x03\x04" + std::string(22, '\0') + static_cast<char>(first.size() >= 8 ? 8 : first.size()) +
           std::string(3, '\0') + std::string(first) + "PK\x03\x04";
  };
  const struct {
    const char* what;
    std::string bytes;
    const char* identifier;  // nullptr: no kind
  } cases[] = {
      {"baseline JPEG", soi + segment('\xE0', 16) + "\xFF\xDB\x00\x43", "public.jpeg"},
      {"lossless JPEG", soi + segment('\xE1', 300) + "\xFF\xC3\x00\x0B", "public.jpeg"},
      {"JPEG-LS", soi + sof55, "public.jpeg-ls"},
      {"JPEG-LS after segments", soi + segment('\xE0', 16) + segment('\xFE', 40) + sof55, "public.jpeg-ls"},
      {"JPEG-LS parameters first", soi + "\xFF\xF8\x00\x0D" + std::string(11, '\1'), "public.jpeg-ls"},
      {"segments past the first bytes", soi + segment('\xE1', 6000) + sof55, "public.jpeg"},
      {"OpenRaster", zip("mimetypeimage/openraster"), "org.openraster.ora"},
      {"Krita", zip("mimetypeapplication/x-krita"), "org.kde.krita.kra"},
      {"ZIP of a text", zip("mimetypetext/plain"), nullptr},
      {"ZIP of photos", zip("DSC_0001.JPG"), nullptr},
      {"a longer type", zip("mimetypeimage/openraster-like"), nullptr},
      {"PostScript", "%!PS-Adobe-3.0\n%%EPSF-3.0 in a comment\n", nullptr},
      {"EPS", "%!PS-Adobe-3.0 EPSF-3.0\r\n", "com.adobe.encapsulated-postscript"},
      {"C defines", "#define icon_width 16\n#define icon_height 16\n", nullptr},
      {"FITS", "SIMPLE  =                    T" + std::string(50, ' '), "gov.nasa.fits-image"},
      {"FITS that is not standard", "SIMPLE  =                    F" + std::string(50, ' '), nullptr},
      {"XWD, little-endian", std::string("\x64\0\0\0\x07\0\0\0\x02\0\0\0\x18\0\0\0", 16), "public.xwd-image"},
      {"XWD of another version", std::string("\0\0\0\x64\0\0\0\x06\0\0\0\x02\0\0\0\x18", 16), nullptr},
      {"BLP", "BLP1" + std::string(20, '\0'), "com.blizzard.blp-image"},
      {"PFM", "Pf\n4 4\n-1\n", "public.pfm"},
      {"GIMP XCF", std::string("gimp xcf v011\0", 14), "org.gimp.xcf"},
      {"GIMP XCF of version 0", std::string("gimp xcf file\0", 14), "org.gimp.xcf"},
      {"text on GIMP's files", "gimp xcf is GIMP's own kind of file\n", nullptr},
      {"PDF", "%PDF-1.7\n", "com.adobe.pdf"},
      {"text on PDF", "%PDF-files are documents\n", nullptr},
      {"Netpbm", "P6\n4 4\n255\n", "public.pbm"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ImageKind* kind = imageKindOfBytes(std::string_view(c.bytes).substr(0, kImageSignatureBytes));
    if (!c.identifier) {
      EXPECT_EQ(kind, nullptr) << kind->identifier;
      continue;
    }
    ASSERT_NE(kind, nullptr);
    EXPECT_STREQ(kind->identifier, c.identifier);
  }
}

// The kinds a reader decodes and that their first bytes show, AVIF among
// them, as the sentence of a file of no kind lists them.
TEST(ImageKinds, TheKindsReadAreListedForASentence) {
  EXPECT_EQ(readImageKindNames(), "a JPEG, PNG, TIFF, HEIF or AVIF");
  EXPECT_EQ(imageKindOfType("com.microsoft.bmp")->phrase(), "a BMP image");
  EXPECT_EQ(imageKindOfType("com.ilm.openexr-image")->phrase(), "an OpenEXR image");
}

}  // namespace
}  // namespace pelora
