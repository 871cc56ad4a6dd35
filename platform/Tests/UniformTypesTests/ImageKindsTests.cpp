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

// The kinds a reader decodes and that their first bytes show, AVIF among
// them, as the sentence of a file of no kind lists them.
TEST(ImageKinds, TheKindsReadAreListedForASentence) {
  EXPECT_EQ(readImageKindNames(), "a JPEG, PNG, TIFF, HEIF or AVIF");
  EXPECT_EQ(imageKindOfType("com.microsoft.bmp")->phrase(), "a BMP image");
  EXPECT_EQ(imageKindOfType("com.ilm.openexr-image")->phrase(), "an OpenEXR image");
}

}  // namespace
}  // namespace pelora
