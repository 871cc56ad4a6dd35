/*
 * Checks how image files are paired into sets of a raw and a camera-made picture, and how sidecar
 * files are attached to them. The helpers build typed files from plain paths and turn the
 * resulting sets into short strings, so a whole grouping is compared in one expectation. The
 * grouping tests go from single role lookups to batch grouping with ImageFileSet::sets, then to
 * adding files one at a time through ImageFilePairer. The last test looks for sidecars in a real
 * temporary directory, while the others work on path strings alone.
 */
#include "ImageFiles/ImageFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

// A file of the content type its extension gives ("public.data" otherwise).
ImageFileSet::File file(const std::string& path) {
  auto url = AbsoluteURL::fromFileSystemPath(path);
  auto type = UTType::fromFilenameExtension(pathExtension(path)).value_or(UTType::data());
  return {url, type};
}

std::vector<ImageFileSet::File> files(std::initializer_list<const char*> paths) {
  std::vector<ImageFileSet::File> result;
  // Input order is kept, because the rows with two competing sidecars depend on which one comes
  // last.
  for (const char* path : paths) result.push_back(file(path));
  return result;
}

// A compact picture of sets: "[A.CR2:raw, A.JPG:sooc]<A.xmp>" with image
// sidecars as "{...}".
std::string describe(const std::vector<ImageFileSet>& sets) {
  std::string out;
  for (const auto& set : sets) {
    out += "[";
    for (std::size_t i = 0; i < set.images.size(); ++i) {
      const auto& image = set.images[i];
      if (i) out += ", ";
      out += image.file.url.lastPathComponent();
      // An unset role prints nothing, so a lone "[X.CR2]" also asserts that an unpaired image
      // carries no role.
      if (image.role) out += *image.role == ImageRole::raw ? ":raw" : ":sooc";
      if (image.sidecar) out += "{" + image.sidecar->lastPathComponent() + "}";
    }
    out += "]";
    if (set.sidecar) out += "<" + set.sidecar->lastPathComponent() + ">";
  }
  return out;
}

// The role is optional: raw types give raw, JPEG and HEIF types give sooc, and TIFF, PNG and
// unknown types give none. Images without a role never pair in the tests below.
TEST(ImageRole, FollowsConformance) {
  EXPECT_EQ(imageRole(UTType("com.canon.cr2-raw-image")), ImageRole::raw);
  EXPECT_EQ(imageRole(UTType("com.adobe.raw-image")), ImageRole::raw);
  EXPECT_EQ(imageRole(UTType::jpeg()), ImageRole::sooc);
  EXPECT_EQ(imageRole(UTType::heic()), ImageRole::sooc);
  EXPECT_EQ(imageRole(UTType::heif()), ImageRole::sooc);
  EXPECT_EQ(imageRole(UTType::tiff()), std::nullopt);
  EXPECT_EQ(imageRole(UTType::png()), std::nullopt);
  EXPECT_EQ(imageRole(UTType("com.example.unknown")), std::nullopt);
  EXPECT_TRUE(UTType::fromFilenameExtension("xmp")->conforms(UTType::xmp()));
  // Conformance runs one way, so a plain XML type does not count as XMP.
  EXPECT_FALSE(UTType::xml().conforms(UTType::xmp()));
}

// Output order does not follow input order: folders come first, then names with capitals before
// small letters, so "B.jpg" precedes "a.jpg". Each set takes at most one raw and one sooc image.
// With X.JPG, X.DNG and X.CR2, the CR2 sorts first and gets the JPG, which leaves the DNG alone.
TEST(ImageFileSet, GroupsFilesIntoSets) {
  struct Case {
    std::vector<ImageFileSet::File> input;
    const char* expected;
  };
  // A stem sidecar needs an image whose type has a role, even if that image is unpaired: X.jpg
  // gets X.xmp, X.TIF does not. It is shared by every such set of the same stem and folder. When
  // two sidecars differ only in case, the later input wins.
  const Case cases[] = {
      {{}, ""},
      {files({"/P/IMG_1.CR2"}), "[IMG_1.CR2]"},
      {files({"/P/IMG_1.JPG"}), "[IMG_1.JPG]"},
      {files({"/P/IMG_1.JPG", "/P/IMG_1.CR2"}), "[IMG_1.CR2:raw, IMG_1.JPG:sooc]"},
      {files({"/P/img_1.jpg", "/P/IMG_1.CR2"}), "[IMG_1.CR2:raw, img_1.jpg:sooc]"},
      {files({"/A/X.CR2", "/B/X.JPG"}), "[X.CR2][X.JPG]"},
      {files({"/P/X.JPG", "/P/X.DNG", "/P/X.CR2"}), "[X.CR2:raw, X.JPG:sooc][X.DNG]"},
      {files({"/P/X.DNG", "/P/X.HEIC", "/P/X.JPG"}), "[X.DNG:raw, X.HEIC:sooc][X.JPG]"},
      {files({"/P/X.JPG", "/P/X.HEIC"}), "[X.HEIC][X.JPG]"},
      {files({"/P/X.TIF", "/P/X.CR2"}), "[X.CR2][X.TIF]"},
      // Sidecars: per image by full name, per set by stem.
      {files({"/P/X.CR2", "/P/X.JPG", "/P/X.CR2.xmp", "/P/X.xmp"}), "[X.CR2:raw{X.CR2.xmp}, X.JPG:sooc]<X.xmp>"},
      {files({"/P/X.TIF", "/P/X.xmp"}), "[X.TIF]"},
      {files({"/P/X.TIF", "/P/X.TIF.xmp"}), "[X.TIF{X.TIF.xmp}]"},
      {files({"/P/X.jpg", "/P/X.xmp"}), "[X.jpg]<X.xmp>"},
      {files({"/P/X.CR2", "/P/X.DNG", "/P/X.JPG", "/P/X.xmp"}), "[X.CR2:raw, X.JPG:sooc]<X.xmp>[X.DNG]<X.xmp>"},
      {files({"/A/X.xmp", "/B/X.CR2", "/B/X.JPG"}), "[X.CR2:raw, X.JPG:sooc]"},
      {files({"/P/X.CR2", "/P/X.xmp", "/P/x.XMP"}), "[X.CR2]<x.XMP>"},
      {files({"/P/X.CR2", "/P/x.XMP", "/P/X.xmp"}), "[X.CR2]<X.xmp>"},
      {files({"/P/a.jpg", "/P/B.jpg"}), "[B.jpg][a.jpg]"},
      {files({"/Q/a.jpg", "/P/z.jpg"}), "[z.jpg][a.jpg]"},
      {files({"/P/orphan.xmp"}), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(describe(ImageFileSet::sets(c.input)), c.expected) << c.expected;
}

TEST(ImageFileSet, KeysAreUnicodeAware) {
  // "É" written precomposed and decomposed, upper and lower case.
  auto sets = ImageFileSet::sets(files({"/P/\xC3\x89T\xC3\x89.CR2", "/P/e\xCC\x81t\xC3\xA9.jpg", "/P/E\xCC\x81T\xC3\x89.xmp"}));
  // Stops the test here on a wrong count, since the next lines index the first set.
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(sets[0].images.size(), 2u);
  EXPECT_TRUE(sets[0].sidecar);
  // Full lower-casing: "ß" and "SS" stay different stems, but "Σ" lower-cases.
  EXPECT_EQ(imageFileStem("\xCE\xA3IGMA.CR2"), imageFileStem("\xCF\x83igma.jpg"));
  // The literal is split because a hex escape takes in every hex digit after it, and the "e" would
  // become part of "\x9F".
  EXPECT_NE(imageFileStem("STRASSE.CR2"), imageFileStem("stra\xC3\x9F" "e.jpg"));
  // Names that are not UTF-8 still pair by their bytes.
  auto latin1 = ImageFileSet::sets(files({"/P/caf\xE9.CR2", "/P/caf\xE9.JPG"}));
  EXPECT_EQ(latin1.size(), 1u);
  // ... and their ASCII letters still ignore case, in stems and sidecar keys.
  auto latin1Cased = ImageFileSet::sets(files({"/F\xF6to/CAF\xE9.CR2", "/F\xF6to/caf\xE9.jpg", "/F\xF6to/Caf\xE9.XMP"}));
  ASSERT_EQ(latin1Cased.size(), 1u);
  EXPECT_EQ(latin1Cased[0].images.size(), 2u);
  EXPECT_TRUE(latin1Cased[0].sidecar);
  EXPECT_TRUE(nameOrderLess("IMG_1.CR2", "IMG_1.JPG"));
  EXPECT_TRUE(nameOrderLess("IMG_1.JPG", "img_1.cr2"));
  // False in both directions means the two spellings of "é" rank as equal.
  EXPECT_FALSE(nameOrderLess("\xC3\xA9", "e\xCC\x81"));
  EXPECT_FALSE(nameOrderLess("e\xCC\x81", "\xC3\xA9"));
}

TEST(ImageFilePairer, PairsIncrementally) {
  ImageFilePairer pairer;
  auto first = pairer.add(file("/P/X.JPG"));
  EXPECT_EQ(describe({first}), "[X.JPG]");
  auto joined = pairer.add(file("/P/X.CR2"));
  EXPECT_EQ(describe({joined}), "[X.CR2:raw, X.JPG:sooc]");
  EXPECT_EQ(pairer.sets.size(), 1u);
  // The first set already has its raw image, so a second raw opens a new set. The HEIC added next
  // skips the full set 0 and joins this one.
  auto second = pairer.add(file("/P/X.DNG"));
  EXPECT_EQ(describe({second}), "[X.DNG]");
  auto late = pairer.add(file("/P/x.heic"));
  EXPECT_EQ(describe({late}), "[X.DNG:raw, x.heic:sooc]");
  auto tiff = pairer.add(file("/P/X.TIF"));
  EXPECT_EQ(describe({tiff}), "[X.TIF]");
  // Adding the same path again is not merged: it makes a fourth set.
  pairer.add(file("/P/X.TIF"));
  EXPECT_EQ(pairer.sets.size(), 4u) << "a file without a role is always alone";
  EXPECT_EQ(describe(pairer.sets), "[X.CR2:raw, X.JPG:sooc][X.DNG:raw, x.heic:sooc][X.TIF][X.TIF]");
  // The key is the lower-cased stem, and it lists sets without a role too.
  EXPECT_EQ(pairer.setIndicesByStem.at("x"), (std::vector<std::size_t>{0, 1, 2, 3}));
}

// Roles are worked out from the content type when a file joins. The stored CR2 has no role, yet it
// becomes raw once the JPG arrives.
TEST(ImageFilePairer, SeededSetsPairWithoutStoredRoles) {
  ImageFileSet stored;
  stored.images.push_back({file("/P/X.CR2"), std::nullopt, std::nullopt});
  ImageFileSet lone;
  lone.images.push_back({file("/P/Y.TIF"), std::nullopt, std::nullopt});
  ImageFilePairer pairer({stored, lone});
  EXPECT_EQ(pairer.setIndicesByStem.at("x"), std::vector<std::size_t>{0});
  // Seeding leaves the stored set as it was; its role is filled in only by the later add.
  EXPECT_EQ(pairer.sets[0], stored);
  auto joined = pairer.add(file("/P/X.JPG"));
  EXPECT_EQ(describe({joined}), "[X.CR2:raw, X.JPG:sooc]");
  EXPECT_EQ(pairer.sets[0], joined);
  EXPECT_EQ(std::hash<ImageFileSet>()(pairer.sets[0]), std::hash<ImageFileSet>()(joined));
  ImageFilePairer copy = pairer;
  EXPECT_EQ(copy, pairer);
  EXPECT_EQ(std::hash<ImageFilePairer>()(copy), std::hash<ImageFilePairer>()(pairer));
  // Y.TIF shares the stem but has no role, so the JPG starts its own set.
  EXPECT_EQ(describe({pairer.add(file("/P/Y.JPG"))}), "[Y.JPG]");
}

TEST(ImageFileSet, FindsSidecarsOnDisk) {
  testing::TemporaryDirectory temporary;
  // The temporary stream closes at the end of the statement, so the file exists before the next
  // lookup.
  auto touch = [&](const std::string& name) { std::ofstream(temporary.path() / name) << "x"; };
  std::string folder = temporary.path().string() + "/";
  ImageFileSet set;
  set.images.push_back({file(folder + "X.CR2"), ImageRole::raw, std::nullopt});
  set.images.push_back({file(folder + "X.JPG"), ImageRole::sooc, std::nullopt});

  EXPECT_EQ(describe({set.withSidecarsOnDisk()}), "[X.CR2:raw, X.JPG:sooc]") << "nothing on disk";

  touch("X.CR2.XMP");
  touch("X.JPG.xmp");
  touch("X.JPG.XMP");
  touch("X.XMP");
  // The upper-case extension is accepted when it is the only one, but "xmp" wins over "XMP" for
  // X.JPG.
  EXPECT_EQ(describe({set.withSidecarsOnDisk()}), "[X.CR2:raw{X.CR2.XMP}, X.JPG:sooc{X.JPG.xmp}]<X.XMP>");
  touch("X.xmp");
  // The result changes from X.XMP to X.xmp because the earlier call returned a new set and left
  // this one without sidecars.
  EXPECT_EQ(describe({set.withSidecarsOnDisk()}), "[X.CR2:raw{X.CR2.XMP}, X.JPG:sooc{X.JPG.xmp}]<X.xmp>");

  // Sidecars already set are kept without any check.
  ImageFileSet preset = set;
  preset.images[0].sidecar = AbsoluteURL::fromFileSystemPath("/elsewhere/a.xmp");
  preset.sidecar = AbsoluteURL::fromFileSystemPath("/elsewhere/b.xmp");
  EXPECT_EQ(describe({preset.withSidecarsOnDisk()}), "[X.CR2:raw{a.xmp}, X.JPG:sooc{X.JPG.xmp}]<b.xmp>");

  // A set without a role image gets no set sidecar; an empty set stays empty.
  ImageFileSet tiff;
  touch("T.xmp");
  tiff.images.push_back({file(folder + "T.TIF"), std::nullopt, std::nullopt});
  EXPECT_EQ(describe({tiff.withSidecarsOnDisk()}), "[T.TIF]");
  EXPECT_EQ(ImageFileSet{}.withSidecarsOnDisk(), ImageFileSet{});
  EXPECT_EQ(ImageFileSet::existingSidecar(folder + "none"), std::nullopt);
  // The argument is a path without the sidecar extension, which the lookup appends.
  EXPECT_EQ(ImageFileSet::existingSidecar(folder + "X")->path(), folder + "X.xmp");
}

}  // namespace
}  // namespace pelora
