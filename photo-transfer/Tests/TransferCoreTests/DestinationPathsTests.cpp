// Paths claimed below the destination roots of a run, the names taken
// beside them, and the problems of a set of destination volumes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TransferCore/DestinationCopyResult.h"
#include "TransferCore/DestinationPaths.h"
#include "TransferCore/DestinationVolumes.h"

namespace pelora {
namespace {

using Outcome = DestinationCopyResult::Outcome;

// These folders need not exist: whether a root folds case is passed in beside it, and the claims
// work on URLs alone.
const RootURL kFolding = *RootURL::fromRawValue("file:///media/jo/CARD/");
const RootURL kExact = *RootURL::fromRawValue("file:///home/jo/Photos/");

TEST(DestinationPaths, ASecondClaimOfOnePathCollidesWhereTheRootFoldsCase) {
  DestinationPaths paths{{{kFolding, true}, {kExact, false}}, {}};
  // A claim gives one URL for each root, in the order of the roots.
  auto first = paths.claim("DCIM/a.jpg");
  EXPECT_EQ(first.urls, (std::vector<URL>{*URL::fromString("file:///media/jo/CARD/DCIM/a.jpg"),
                                          *URL::fromString("file:///home/jo/Photos/DCIM/a.jpg")}));
  EXPECT_TRUE(first.collisions.empty());

  auto again = paths.claim("DCIM/a.jpg");
  // The same spelling collides under both roots, whatever their case rule.
  EXPECT_EQ(again.collisions.size(), 2u);
  // Only the folding root sees the same file again. URLs still come back for both roots, and the
  // collision is reported in the spelling asked for now, not the one claimed first.
  auto otherCase = paths.claim("dcim/A.JPG");
  EXPECT_EQ(otherCase.urls.size(), 2u);
  EXPECT_EQ(otherCase.collisions,
            (std::set<AbsoluteURL>{*AbsoluteURL::fromRawValue("file:///media/jo/CARD/dcim/A.JPG")}));

  // A claim takes a plain path and not a URL, so the space, "#" and "%" must come through the
  // encoding and back unchanged.
  auto spaced = paths.claim("2026 Trip/#1 100%.jpg");
  EXPECT_EQ(spaced.urls[1].fileSystemPath(), "/home/jo/Photos/2026 Trip/#1 100%.jpg");
}

TEST(DestinationPaths, ANameTakenBesideAPathIsTheRunsOnceByTheSameKeysAsClaims) {
  DestinationPaths paths{{{kFolding, true}, {kExact, false}}, {}};
  paths.claim("DCIM/a.jpg");
  // Beside a claimed path, under the root's own letter case rule.
  EXPECT_TRUE(paths.take(*URL::fromString("file:///media/jo/CARD/DCIM/a%202.jpg")));
  // Differs only in letter case from the name just taken, so the folding root refuses it, while
  // the exact root below still grants that spelling.
  EXPECT_FALSE(paths.take(*URL::fromString("file:///media/jo/CARD/dcim/A%202.JPG")));
  EXPECT_TRUE(paths.take(*URL::fromString("file:///home/jo/Photos/DCIM/A%202.JPG")));
  // Claims and taken names share one set of keys, so a claimed path cannot be taken either.
  EXPECT_FALSE(paths.take(*URL::fromString("file:///home/jo/Photos/DCIM/a.jpg")));
  // A later file whose own path is a taken name collides there.
  EXPECT_EQ(paths.claim("DCIM/a 2.jpg").collisions,
            (std::set<AbsoluteURL>{*AbsoluteURL::fromRawValue("file:///media/jo/CARD/DCIM/a%202.jpg")}));
  // A URL below none of the roots is refused.
  EXPECT_FALSE(paths.take(*URL::fromString("file:///elsewhere/a.jpg")));
}

DestinationVolume volume(const char* mountPoint, std::vector<RootURL> roots, std::optional<std::int64_t> free,
                         std::optional<std::int64_t> reclaimable = std::nullopt) {
  return {URL::fileURL(mountPoint, true), std::nullopt, free, reclaimable, false, std::move(roots)};
}

RootURL rootAt(const char* path) { return RootURL::fromFileSystemPath(path); }

TEST(DestinationVolumes, NestedRootsComeFirstThenVolumesTooSmall) {
  // Nesting is looked for across volumes: /Photos is on the third volume, yet it holds
  // /Photos/2024 of the first. /Photos2 merely begins with the same letters and is not inside it.
  DestinationVolumes volumes{{volume("/", {rootAt("/Photos/2024"), rootAt("/Photos2")}, 100),
                              volume("/media/jo/Disk", {rootAt("/media/jo/Disk/a"), rootAt("/media/jo/Disk/b")},
                                     9'000, 5'000),
                              volume("/media/jo/Card", {rootAt("/Photos")}, std::nullopt)}};
  // Every root gets its own copy, so a volume with two roots needs 2 x 3,000 = 6,000 bytes. The
  // card's free space is unknown, and that is not reported as too small.
  auto problems = volumes.problems({3'000});
  ASSERT_EQ(problems.size(), 3u);
  EXPECT_EQ(problems[0], VolumeProblem::nested(rootAt("/Photos/2024"), rootAt("/Photos")));
  EXPECT_EQ(problems[1], VolumeProblem::tooSmall(volumes.volumes[0], 100, 6'000));
  // The reclaimable figure of 5,000 is used in place of the 9,000 free, so this volume falls
  // short.
  EXPECT_EQ(problems[2], VolumeProblem::tooSmall(volumes.volumes[1], 5'000, 6'000));
  // With nothing to copy only the nesting remains.
  EXPECT_EQ(volumes.problems({0}).size(), 1u);

  // Without a reclaimable figure the 9,000 free bytes count, which cover the 6,000 needed.
  volumes.volumes[1].reclaimable.reset();
  EXPECT_EQ(volumes.problems({3'000}).size(), 2u);

  DestinationVolumes chain{{volume("/", {rootAt("/a"), rootAt("/a/b"), rootAt("/a/b/c"), rootAt("/a")}, 1)}};
  EXPECT_EQ(chain.problems({0}).size(), 3u + 2u);  // the repeated /a nests b and c once more

  // The result points into the list of volumes, so it holds only as long as that list is not
  // changed.
  EXPECT_EQ(volumes.volume(rootAt("/Photos2")), &volumes.volumes[0]);
  EXPECT_EQ(volumes.volume(rootAt("/elsewhere")), nullptr);
}

}  // namespace
}  // namespace pelora
