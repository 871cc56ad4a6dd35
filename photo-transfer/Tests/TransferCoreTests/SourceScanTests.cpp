/*
 * Checks how a folder or a camera listing becomes a sorted list of source files, and how that list
 * moves on to a transfer. The tests build small trees in a temporary directory, scan them and
 * compare the relative paths found. Later ones hand the scan to a survey, which filters it by
 * kind, and the survey to a placement or a runner. The last test follows an entry that cannot be
 * read through all of these stages on a mounted card image, and is skipped where the machine
 * cannot provide one.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ScratchVolumes/CardImages.h"
#include "TestSupport/TestSupport.h"
#include "TransferCore/FileCopyError.h"
#include "TransferCore/Placement.h"
#include "TransferCore/SourceScan.h"
#include "TransferCore/TransferRunner.h"
#include "TransferCore/TransferSummary.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;

class SourceScanTest : public ::testing::Test {
 protected:
  // Resolves links in the temporary path once, so that the only links a test meets are those it
  // makes itself.
  SourceScanTest() : base_(fs::canonical(temporary_.path())) {}

  fs::path path(const std::string& relative) const { return base_ / relative; }
  RootURL root(const std::string& relative = "") const { return RootURL::fromFileSystemPath(path(relative).string()); }
  void file(const std::string& relative, std::size_t size = 3) const {
    fs::create_directories(path(relative).parent_path());
    std::ofstream(path(relative), std::ios::binary) << std::string(size, 'x');
  }
  // Keeps the order of the scan, so comparing the result checks sorting as well as content.
  static std::vector<std::string> paths(const SourceScan& scan) {
    std::vector<std::string> out;
    for (const auto& entry : scan.entries) out.push_back(entry.file.path.path());
    return out;
  }

 private:
  // Must stay declared before base_: members are initialised in this order, and base_ is computed
  // from the directory.
  testing::TemporaryDirectory temporary_;
  fs::path base_;
};

TEST_F(SourceScanTest, AnEmptyOrMissingRootGivesNoEntries) {
  fs::create_directory(path("empty"));
  EXPECT_EQ(SourceScan::folder(root("empty")).entries.size(), 0u);
  // A missing root gives an empty scan that still names the root, not an error, so a caller cannot
  // tell it from an empty folder by its entries.
  SourceScan missing = SourceScan::folder(root("missing"));
  EXPECT_EQ(missing.root, SourceRoot::folder(root("missing")));
  EXPECT_TRUE(missing.entries.empty());
}

TEST_F(SourceScanTest, FindsRegularFilesBelowTheRootButNoHiddenOnesOrLinks) {
  file("CARD/DCIM/100CANON/IMG_0001.CR3", 25);
  file("CARD/DCIM/100CANON/empty.JPG", 0);
  file("CARD/DCIM/.hidden.JPG");
  file("CARD/.Trashes/501/IMG_0009.JPG");
  // A folder with an extension is walked like any other. The two files before it are left out for
  // different reasons: one is hidden itself, the other lies inside a hidden folder.
  file("CARD/Shots.bundle/a.JPG");
  file("elsewhere/IMG_0002.JPG");
  fs::create_symlink(path("elsewhere/IMG_0002.JPG"), path("CARD/DCIM/link.JPG"));
  fs::create_directory_symlink(path("elsewhere"), path("CARD/linked-folder"));

  SourceScan scan = SourceScan::folder(root("CARD"));
  EXPECT_EQ(paths(scan),
            (std::vector<std::string>{"DCIM/100CANON/IMG_0001.CR3", "DCIM/100CANON/empty.JPG", "Shots.bundle/a.JPG"}));
  const auto& raw = scan.entries[0];
  EXPECT_EQ(raw.file.root, SourceRoot::folder(root("CARD")));
  EXPECT_EQ(raw.file.byteCount, 25);
  EXPECT_TRUE(raw.file.modificationDate);
  EXPECT_EQ(raw.kind(), FileKind::raw);
  // An empty file is still an entry; it is not filtered out by size.
  EXPECT_EQ(scan.entries[1].file.byteCount, 0);
  EXPECT_EQ(scan.entries[1].kind(), FileKind::image);
}

TEST_F(SourceScanTest, EntriesAreInPlainTextOrderOfPathThenSlot) {
  file("CARD/DCIM/100/IMG_2.JPG");
  file("CARD/DCIM/100/IMG_10.JPG");
  file("CARD/DCIM/100/B.JPG");
  file("CARD/DCIM/100/a.JPG");
  // Characters are compared by code, so capitals come before small letters and IMG_10 before
  // IMG_2, because 1 sorts before 2.
  EXPECT_EQ(
      paths(SourceScan::folder(root("CARD"))),
      (std::vector<std::string>{"DCIM/100/B.JPG", "DCIM/100/IMG_10.JPG", "DCIM/100/IMG_2.JPG", "DCIM/100/a.JPG"}));

  auto entry = [](std::optional<std::string> slot, const std::string& path, std::int64_t size) {
    return SourceScan::Entry{
        SourceFile{SourceRoot::camera({"cam", std::move(slot)}), *RelativeURL::fromPath(path), size, std::nullopt},
        std::nullopt};
  };
  // The sizes serve only as markers for reading the order back. The path decides first, which puts
  // 4 in front; the three entries with equal paths follow by slot, with no slot before A and A
  // before B, giving 3, 1, 2.
  SourceScan camera(SourceRoot::camera({"cam", std::nullopt}),
                    {entry("B", "DCIM/100/IMG_1.JPG", 2), entry("A", "DCIM/100/IMG_1.JPG", 1),
                     entry(std::nullopt, "DCIM/100/IMG_1.JPG", 3), entry("A", "DCIM/099/X.JPG", 4)});
  std::vector<std::int64_t> order;
  for (const auto& e : camera.entries) order.push_back(e.file.byteCount);
  EXPECT_EQ(order, (std::vector<std::int64_t>{4, 3, 1, 2}));
  // This entry is a .JPG, but its second field was left empty, and kind() then answers other
  // instead of going by the name.
  EXPECT_EQ(camera.entries[0].kind(), FileKind::other);
}

TEST_F(SourceScanTest, MirroredPathsResolveLinksOnBothSides) {
  file("Volumes/CARD/DCIM/100/A.JPG");
  file("Volumes/CARD2/X.JPG");
  file("Volumes/Other/DCIM/B.JPG");
  fs::create_directory_symlink(path("Volumes/Other"), path("Volumes/Link"));
  fs::create_symlink(path("Volumes/Other/DCIM/B.JPG"), path("Volumes/CARD/out.JPG"));

  auto mirrored = [&](const std::string& file, const std::string& under) {
    return mirroredRelativePath(URL::fileURL(path(file).string()), root(under));
  };
  EXPECT_EQ(mirrored("Volumes/CARD/DCIM/100/A.JPG", "Volumes/CARD"), "DCIM/100/A.JPG");
  // CARD2 starts with the text CARD but is a different folder, so the match goes by whole path
  // components. A file outside the root falls back to its bare name.
  EXPECT_EQ(mirrored("Volumes/CARD2/X.JPG", "Volumes/CARD"), "X.JPG");
  // Here the root is the link; in the next check it is the file's path that runs through it.
  EXPECT_EQ(mirrored("Volumes/Other/DCIM/B.JPG", "Volumes/Link"), "DCIM/B.JPG");
  EXPECT_EQ(mirrored("Volumes/Link/DCIM/B.JPG", "Volumes/Other"), "DCIM/B.JPG");
  // A link to a file keeps its own name and does not take that of its target, B.JPG.
  EXPECT_EQ(mirrored("Volumes/CARD/out.JPG", "Volumes/CARD"), "out.JPG");
  // Case matters: card is not CARD, so the bare name is the result again.
  EXPECT_EQ(mirrored("Volumes/card/DCIM/100/A.JPG", "Volumes/CARD"), "A.JPG");

  // A root reached through a link still finds its files below it.
  EXPECT_EQ(paths(SourceScan::folder(root("Volumes/Link"))), std::vector<std::string>{"DCIM/B.JPG"});
}

TEST_F(SourceScanTest, MirrorPlacementKeepsTheSourceLayout) {
  file("CARD/DCIM/100/A.JPG");
  SourceScan scan = SourceScan::folder(root("CARD"));
  SourceSurvey survey = SourceSurvey::of(scan, FileKindFilter::defaultFilter());
  MirrorPlacement placement;
  ASSERT_EQ(survey.included.size(), 1u);
  EXPECT_EQ(placement.relativePath(survey.included[0], survey, placement.inputs(survey.included[0])), "DCIM/100/A.JPG");

  SourceFile onCamera{SourceRoot::camera({"cam", "SD1"}), *RelativeURL::fromPath("DCIM/100/My Photo.JPG"), 1,
                      std::nullopt};
  // Built by hand, without a scan, since a camera has no folder to walk.
  SourceSurvey cameraSurvey(SourceRoot::camera({"cam", std::nullopt}), {onCamera}, {}, {}, {});
  // The slot SD1 does not appear in the result, and the space comes out decoded, not as %20.
  EXPECT_EQ(placement.relativePath(onCamera, cameraSurvey, {}), "DCIM/100/My Photo.JPG");
}

TEST_F(SourceScanTest, ADamagedEntryOfACardIsListedUnreadableAndTheRestIsTransferred) {
  fs::create_directories(path("scratch"));
  // Both helpers return a reason when the machine lacks what the test needs, and the test is then
  // skipped with that reason instead of failing.
  if (auto reason = testing::cardsUnavailable(path("scratch").string())) GTEST_SKIP() << *reason;
  if (auto reason = testing::damageUnavailable()) GTEST_SKIP() << *reason;
  const testing::CardImage card{path("card.img").string(), "5ca1ab1e-0000-4000-8000-000000000103", "CARD"};
  testing::formatCard(card, 256);
  const fs::path mounted = path("media/CARD");
  fs::create_directories(mounted);
  testing::LoopDevice reader(card);
  reader.mount(mounted.string());
  for (const char* name : {"IMG_101.JPG", "IMG_102.JPG", "IMG_103.JPG", "IMG_104.CR3"}) {
    fs::create_directories(mounted / "DCIM/100TEST");
    // Character 6 of the name is its last digit, so the files are filled with 1, 2, 3 and 4 and no
    // two have the same content.
    std::ofstream(mounted / "DCIM/100TEST" / name, std::ios::binary) << std::string(5000, name[6]);
  }
  // Unmounting writes the files out to the image before an entry in it is damaged. Mounting again
  // afterwards makes the system read the damaged entry from the image.
  reader.unmount();
  testing::damageEntry(card, "DCIM/100TEST/IMG_103.JPG");
  reader.mount(mounted.string());
  const RootURL cardRoot = RootURL::fromFileSystemPath(mounted.string());

  SourceScan scan = SourceScan::folder(cardRoot);
  EXPECT_EQ(paths(scan), (std::vector<std::string>{"DCIM/100TEST/IMG_101.JPG", "DCIM/100TEST/IMG_102.JPG",
                                                   "DCIM/100TEST/IMG_104.CR3"}));
  ASSERT_EQ(scan.unreadable.size(), 1u);
  // Size 0 and no date stand for values that could not be read, not for an empty file.
  EXPECT_EQ(scan.unreadable[0].file, (SourceFile{SourceRoot::folder(cardRoot),
                                                 *RelativeURL::fromPath("DCIM/100TEST/IMG_103.JPG"), 0, std::nullopt}));
  EXPECT_EQ(scan.unreadable[0].reason, "Structure needs cleaning");
  EXPECT_EQ(scan.unreadable[0].kind(), FileKind::image);

  // Offered with the rest, unless its kind is not taken.
  SourceSurvey survey = SourceSurvey::of(scan, FileKindFilter::defaultFilter());
  EXPECT_EQ(survey.included.size(), 3u);
  EXPECT_EQ(survey.unreadable, scan.unreadable);
  // Selecting a single file does not drop the unreadable ones; they stay in the survey whatever is
  // selected.
  EXPECT_EQ(survey.selecting({survey.included[0].url()}).unreadable, scan.unreadable);
  // With images missing from the second set, IMG_103.JPG is no longer reported.
  EXPECT_TRUE(SourceSurvey::of(scan, {{FileKind::raw, FileKind::image}, {FileKind::raw}}).unreadable.empty());

  // The run tells it failed, with its reason, and copies every other file.
  const RootURL destination = RootURL::fromFileSystemPath(path("Photos").string());
  TransferRunner runner(FileCopier{}, 1 << 20);
  auto delivery = runner.run(survey, {destination}, TransferRunID::random(), [](const TransferEvent&) {});
  // One unreadable file does not stop the run or change its status; the failure shows only in that
  // file's own delivery.
  EXPECT_EQ(delivery.status, TransferRunStatus::completed);
  // One failed delivery and three copied ones. The unreadable file comes first in the list, which
  // the index 0 below and the loop from 1 rely on.
  ASSERT_EQ(delivery.deliveries.size(), 4u);
  EXPECT_EQ(delivery.deliveries[0].verdict,
            FileDelivery::Verdict::failed(FileCopyError::sourceUnreadable(scan.unreadable[0].file.url(),
                                                                          "Structure needs cleaning")));
  for (std::size_t i = 1; i < 4; ++i) EXPECT_EQ(delivery.deliveries[i].verdict, FileDelivery::Verdict::copied());
  // Only copied files count towards the bytes: 3 x 5000 = 15000.
  EXPECT_EQ(TransferSummary::of(delivery), (TransferSummary{3, 0, 1, 15000, TransferRunStatus::completed}));
}

}  // namespace
}  // namespace pelora
