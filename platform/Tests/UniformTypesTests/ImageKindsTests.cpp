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

// The kinds a reader decodes and that their first bytes show, AVIF among
// them, as the sentence of a file of no kind lists them.
TEST(ImageKinds, TheKindsReadAreListedForASentence) {
  EXPECT_EQ(readImageKindNames(), "a JPEG, PNG, TIFF, HEIF or AVIF");
  EXPECT_EQ(imageKindOfType("com.microsoft.bmp")->phrase(), "a BMP image");
  EXPECT_EQ(imageKindOfType("com.ilm.openexr-image")->phrase(), "an OpenEXR image");
}

}  // namespace
}  // namespace pelora
