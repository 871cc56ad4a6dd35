// Camera files apart from the device: slot and path from the folder chain,
// the content type, the slot names of a catalog and the listing's fraction.
#include <gtest/gtest.h>

#include "TransferCamera/CameraFiles.h"

namespace pelora {
namespace {

// The empty last argument is the read callback, so these files can be described but not read.
CameraFile fileIn(std::vector<std::optional<std::string>> folders, std::string name) {
  return CameraFile::make(folders, name, 10, std::nullopt, std::nullopt, {});
}

TEST(CameraFilesTest, TheTopFolderIsTheSlotAndTheRestThePath) {
  struct Case {
    std::vector<std::optional<std::string>> folders;
    std::optional<std::string> slot;
    std::string path;
  };
  // The first named folder becomes the slot, even below an unnamed one: {none, "B"} gives slot B
  // and path F.JPG. With no folders at all there is no slot and the name alone is the path.
  const std::vector<Case> cases = {
      {{"A", "B", "C"}, "A", "B/C/F.JPG"},
      {{"A"}, "A", "F.JPG"},
      {{}, std::nullopt, "F.JPG"},
      // An unnamed folder leaves no empty component.
      {{"A", std::nullopt, "C"}, "A", "C/F.JPG"},
      {{std::nullopt, "B"}, "B", "F.JPG"},
  };
  for (const auto& c : cases) {
    auto file = fileIn(c.folders, "F.JPG");
    EXPECT_EQ(file.slotName, c.slot);
    EXPECT_EQ(file.relativePath, c.path);
  }
}

TEST(CameraFilesTest, TheExtensionDecidesTheTypeBeforeTheReportedOne) {
  // A known extension wins over a contradicting report; an unknown one falls back to the reported
  // type, and with neither there is no type.
  EXPECT_EQ(CameraFile::contentTypeOf("IMG_1.JPG", std::string("video/mp4")), UTType::jpeg());
  EXPECT_EQ(CameraFile::contentTypeOf("IMG_1.xyzzy", std::string("image/jpeg")), UTType::jpeg());
  EXPECT_EQ(CameraFile::contentTypeOf("IMG_1", std::nullopt), std::nullopt);
}

TEST(CameraFilesTest, SlotNamesAreDistinctAndSorted) {
  // B occurs twice but is named once, and the file without a slot adds no name.
  std::vector<CameraFile> files = {fileIn({"B"}, "1.JPG"), fileIn({"A"}, "2.JPG"), fileIn({"B"}, "3.JPG"),
                                   fileIn({}, "4.JPG")};
  EXPECT_EQ(TransferCamera::slotNames(files), (std::vector<std::string>{"A", "B"}));
}

TEST(CameraFilesTest, TheFractionIsCappedAndNeedsAReportedCount) {
  EXPECT_EQ((CameraListingProgress{50, 100}.fraction()), 0.5);
  // 150 of 100 would give 1.5 and is capped at 1.0.
  EXPECT_EQ((CameraListingProgress{150, 100}.fraction()), 1.0);
  // A count of zero gives no fraction, which also avoids dividing by it.
  EXPECT_EQ((CameraListingProgress{3, 0}.fraction()), std::nullopt);
  EXPECT_EQ((CameraListingProgress{3, std::nullopt}.fraction()), std::nullopt);
  EXPECT_EQ((CameraListingProgress{3, std::nullopt}), (CameraListingProgress{3, std::nullopt}));
  // A missing count and a count of zero both lack a fraction, yet they remain different values.
  EXPECT_NE((CameraListingProgress{3, std::nullopt}), (CameraListingProgress{3, 0}));
}

}  // namespace
}  // namespace pelora
