/*
 * Checks how UTType turns filename extensions and MIME types into types, and how conformance
 * climbs from a type through its declared parents. A lookup that finds nothing gives an empty
 * result, while a UTType built from an unknown identifier still exists and answers questions about
 * itself. The graph walk relies on supertypes() to get from a few named constants up to the roots.
 */
#include "UniformTypes/UTType.h"

#include <gtest/gtest.h>

#include <set>

namespace pelora {
namespace {

TEST(UTType, ExtensionsMapToTypesCaseInsensitively) {
  // Upper and lower case are mixed so that a lookup that compares exactly fails. Neighbouring
  // extensions must stay apart: "heic" gives public.heic but "HIF" gives public.heif, and "avif"
  // and "avifs" are two types.
  const std::pair<const char*, const char*> cases[] = {
      {"jpg", "public.jpeg"}, {"JPEG", "public.jpeg"}, {"heic", "public.heic"}, {"HIF", "public.heif"},
      {"CR2", "com.canon.cr2-raw-image"}, {"cr3", "com.canon.cr3-raw-image"}, {"dng", "com.adobe.raw-image"},
      {"NEF", "com.nikon.raw-image"}, {"ARW", "com.sony.arw-raw-image"}, {"RAF", "com.fuji.raw-image"},
      {"tif", "public.tiff"}, {"xmp", "com.adobe.xmp"}, {"XML", "public.xml"},
      {"peloralook", "co.sorvanel.pelora.look"}, {"raw", "com.panasonic.raw-image"},
      {"CUBE", "org.quorvane.PhotoEditor.cube"}, {"sqlite", "org.sqlite.sqlite3"}, {"MPO", "public.mpo-image"},
      {"avif", "public.avif"}, {"BMP", "com.microsoft.bmp"}, {"avifs", "public.avifs"}, {"HEICS", "public.heics"},
  };
  for (const auto& [extension, identifier] : cases)
    EXPECT_EQ(UTType::fromFilenameExtension(extension), UTType(identifier)) << extension;
  EXPECT_FALSE(UTType::fromFilenameExtension("unknownext"));
  EXPECT_FALSE(UTType::fromFilenameExtension(""));
  // The supertype narrows the lookup.
  EXPECT_EQ(UTType::fromFilenameExtension("dng", UTType::rawImage()), UTType("com.adobe.raw-image"));
  // "jpg" is a known extension, but JPEG does not conform to the raw type, so the narrowed lookup
  // gives nothing instead of the nearest match.
  EXPECT_FALSE(UTType::fromFilenameExtension("jpg", UTType::rawImage()));
  // The project extension belongs to a package, which lies outside data, so the same extension is
  // found under one supertype and missed under the other.
  EXPECT_FALSE(UTType::fromFilenameExtension("peloraproject", UTType::data()));
  EXPECT_TRUE(UTType::fromFilenameExtension("peloraproject", UTType::package()));
}

TEST(UTType, ConformanceFollowsParentsTransitively) {
  UTType cr2("com.canon.cr2-raw-image");
  EXPECT_TRUE(cr2.conforms(UTType::rawImage()));
  EXPECT_TRUE(cr2.conforms(UTType::image()));
  EXPECT_TRUE(cr2.conforms(UTType::data()));
  EXPECT_TRUE(cr2.conforms(UTType::item()));
  EXPECT_TRUE(cr2.conforms(UTType::content()));
  // CR2 files are laid out as TIFF, yet conformance follows declared parents only and not the file
  // format.
  EXPECT_FALSE(cr2.conforms(UTType::tiff()));
  EXPECT_FALSE(UTType::jpeg().conforms(UTType::rawImage()));
  EXPECT_TRUE(UTType::heic().conforms(UTType("public.heif-standard")));
  // HEIC and HEIF are siblings: HEIC reaches public.heif-standard, but not through public.heif.
  EXPECT_FALSE(UTType::heic().conforms(UTType::heif()));
  EXPECT_TRUE(UTType("com.adobe.xmp").conforms(UTType::xml()));
  EXPECT_TRUE(UTType::folder().conforms(UTType::directory()));
  EXPECT_FALSE(UTType::folder().conforms(UTType::data()));
  // Strict subtypes exclude the type itself.
  EXPECT_TRUE(UTType::rawImage().conforms(UTType::rawImage()));
  EXPECT_FALSE(UTType::rawImage().isSubtype(UTType::rawImage()));
  EXPECT_TRUE(cr2.isSubtype(UTType::rawImage()));
  EXPECT_TRUE(UTType::image().isSupertype(cr2));
}

TEST(UTType, UnknownIdentifiersConformOnlyToThemselves) {
  // An identifier without a declaration has no parents to climb, so it conforms to itself by
  // identity alone and does not even count as data.
  UTType unknown("com.example.unknown");
  EXPECT_FALSE(unknown.isDeclared());
  EXPECT_TRUE(unknown.conforms(unknown));
  EXPECT_FALSE(unknown.conforms(UTType::data()));
  EXPECT_TRUE(unknown.supertypes().empty());
  EXPECT_TRUE(unknown.filenameExtensions().empty());
  EXPECT_TRUE(UTType::jpeg().isDeclared());
  EXPECT_EQ(UTType::jpeg().preferredFilenameExtension(), "jpg");
  EXPECT_EQ(UTType::jpeg().preferredMIMEType(), "image/jpeg");
  // The order is part of the check: "jpg" comes first and is also the preferred extension.
  EXPECT_EQ(UTType::jpeg().filenameExtensions(), (std::vector<std::string>{"jpg", "jpeg", "jpe", "jfif"}));
}

TEST(UTType, EveryDeclaredParentIsDeclaredAndReachesARoot) {
  // Walk every type reachable from the extensions and the named constants.
  std::set<std::string> seen;
  std::vector<UTType> pending{UTType::item(),  UTType::rawImage(), UTType::jpeg(), UTType::heic(), UTType::heif(),
                              UTType::xml(),   UTType::json(),     UTType::movie(), UTType::audio(),
                              UTType::package(), UTType::symbolicLink(), UTType::plainText(), UTType::png(),
                              UTType::fileURL()};
  while (!pending.empty()) {
    UTType type = pending.back();
    pending.pop_back();
    // A type can be reached through several parents. Skipping those already seen checks each once
    // and ends the walk even if the parents formed a cycle.
    if (!seen.insert(type.identifier()).second) continue;
    EXPECT_TRUE(type.isDeclared()) << type.identifier();
    // There are two accepted roots, so reaching either item or content is enough.
    EXPECT_TRUE(type.conforms(UTType::item()) || type.conforms(UTType::content())) << type.identifier();
    // An undeclared parent is not filtered out here; it fails the isDeclared() check when its turn
    // comes.
    for (const auto& parent : type.supertypes()) pending.push_back(parent);
  }
}

TEST(UTType, MIMETypesMapToTheFirstDeclaredTypeCaseInsensitively) {
  const std::pair<const char*, const char*> cases[] = {
      {"image/jpeg", "public.jpeg"},
      {"IMAGE/PNG", "public.png"},
      {"text/uri-list", "public.url"},
      {"application/x-co.sorvanel.pelora.draggedProjectItems", "co.sorvanel.pelora.draggedProjectItems"},
      {"application/x-co.sorvanel.pelora.sidebarRow", "co.sorvanel.pelora.sidebarRow"},
      {"application/x-pelora-project", "co.sorvanel.pelora.project-package"},
      {"application/x-pelora-look", "co.sorvanel.pelora.look"},
      {"application/x-co.sorvanel.pelora.internal.draggedLook", "co.sorvanel.pelora.internal.draggedLook"},
  };
  for (const auto& [mime, identifier] : cases) EXPECT_EQ(UTType::fromMIMEType(mime), UTType(identifier)) << mime;
  EXPECT_FALSE(UTType::fromMIMEType("application/x-unknown"));
  EXPECT_TRUE(UTType::fileURL().conforms(UTType::url()));
  EXPECT_FALSE(UTType::url().conforms(UTType::fileURL()));
  // Both URL types are tied to text/uri-list, and the table above expects public.url for it. Going
  // from fileURL to its MIME type and back therefore gives the more general type.
  EXPECT_EQ(UTType::fileURL().preferredMIMEType(), "text/uri-list");
}

}  // namespace
}  // namespace pelora
