/*
 * Checks how files are sorted into raw, image, video, audio and other, and how a filter over those
 * kinds is edited. The sorting tests put small files on disk and ask for the kind by URL, then ask
 * by content type directly, with other as the answer wherever no type is found. The filter tests
 * work on two sets, the kinds included and the kinds in scope, and show that edits change the
 * first and never reach past the second.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Coding/Hashing.h"
#include "TestSupport/TestSupport.h"
#include "TransferCore/FileKind.h"

namespace pelora {
namespace {

TEST(FileKind, FilesAreSortedByTheirContentTypeRAWBeforeImage) {
  testing::TemporaryDirectory temporary;
  struct Case {
    const char* name;
    FileKind kind;
  };
  const Case cases[] = {
      {"IMG_0001.DNG", FileKind::raw},    {"IMG_0001.CR3", FileKind::raw},   {"IMG_0001.JPG", FileKind::image},
      {"IMG_0001.HEIC", FileKind::image}, {"shot.png", FileKind::image},     {"clip.MOV", FileKind::video},
      {"memo.wav", FileKind::audio},      {"IMG_0001.xmp", FileKind::other}, {"notes.txt", FileKind::other},
      {"unknown.zzz", FileKind::other},
      // Documents that hold pictures are no camera's files; an image of a
      // kind that is not read is still an image.
      {"manual.pdf", FileKind::other},    {"cover.eps", FileKind::other},    {"layers.xcf", FileKind::other},
      {"paint.kra", FileKind::other},     {"sketch.ora", FileKind::other},   {"texture.dds", FileKind::image},
  };
  for (const auto& c : cases) {
    // Every file holds the same single byte, so the name alone can tell the kinds apart. The file
    // still has to exist, as the missing one below shows.
    std::ofstream(temporary.path() / c.name) << "x";
    EXPECT_EQ(fileKindOfFile(URL::fileURL((temporary.path() / c.name).string())), c.kind) << c.name;
  }
  // A file whose type cannot be read (it is gone) is "other", whatever its name.
  EXPECT_EQ(fileKindOfFile(URL::fileURL((temporary.path() / "missing.JPG").string())), FileKind::other);
  EXPECT_EQ(fileKindOf(std::nullopt), FileKind::other);
  EXPECT_EQ(fileKindOf(UTType("com.example.undeclared")), FileKind::other);
  EXPECT_EQ(fileKindOf(UTType::rawImage()), FileKind::raw);
  // A URL that is no local file gives other even with a JPG name.
  EXPECT_EQ(fileKindOfFile(*URL::fromString("camera://cam/A.JPG")), FileKind::other);
}

TEST(FileKind, ParsesOnlyItsExactTextsAndListsAllCasesInOrder) {
  EXPECT_EQ(enumFromText<FileKind>("raw"), FileKind::raw);
  // Matching is exact: case, an empty text and a leading space each make the parse fail rather
  // than fall back to other.
  for (const char* text : {"RAW", "Raw", "", " raw"}) EXPECT_FALSE(enumFromText<FileKind>(text)) << text;
  EXPECT_EQ(allCases<FileKind>(),
            (std::vector<FileKind>{FileKind::raw, FileKind::image, FileKind::video, FileKind::audio, FileKind::other}));
  EXPECT_EQ(fileKindTitle(FileKind::raw), "RAW");
  EXPECT_EQ(fileKindTitle(FileKind::other), "Other");
}

TEST(FileKindFilter, EditsStayWithinItsScope) {
  FileKindFilter filter = FileKindFilter::defaultFilter();
  filter.toggle(FileKind::raw);
  EXPECT_EQ(filter.include, std::set<FileKind>{FileKind::image});
  filter.toggle(FileKind::raw);
  EXPECT_EQ(filter.include, (std::set<FileKind>{FileKind::raw, FileKind::image}));
  // Video and audio are outside the default scope, so both edits are ignored. As raw was taken out
  // and put back before, the filter equals the default again.
  filter.setIncluded(FileKind::video, true);
  filter.toggle(FileKind::audio);
  EXPECT_EQ(filter, FileKindFilter::defaultFilter());
  filter.setIncluded(FileKind::image, false);
  EXPECT_FALSE(filter.includes(FileKind::image));
  // Excluding a kind leaves it in scope, so it can be included again later.
  EXPECT_TRUE(filter.isInScope(FileKind::image));

  FileKindFilter wide{{FileKind::raw}, {FileKind::raw, FileKind::video}};
  EXPECT_FALSE(wide.includes(FileKind::video));
  // The same kind sits once in the included set and once in the scope, so the hash has to tell the
  // two sets apart.
  EXPECT_NE(hashValue(FileKindFilter{{FileKind::raw}, {}}), hashValue(FileKindFilter{{}, {FileKind::raw}}));
}

}  // namespace
}  // namespace pelora
