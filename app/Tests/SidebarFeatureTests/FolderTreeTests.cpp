/*
 * Builds folder trees from short lists of files and checks names, nesting, counts and states. Most
 * tests take the same path: file() and treeRoot() turn short paths into tree input, the FolderTree
 * constructor arranges it, and describe() flattens the nodes into one line that is compared as
 * text. The parameterized suite covers the shapes of the tree, while the separate tests cover node
 * lookup, the included folder, domains and the uncompacted build. All of them share the fixed
 * places value, so the results don't depend on the machine's own home folder, except for one test
 * that sets HOME itself.
 */
#include "SidebarFeature/FolderTree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace pelora {
namespace {

using Kind = FolderTree::Kind;
using Unavailability = FolderTree::Unavailability;

// The user "u" with the home folder /home/u; "~" in a path stands for it.
const FolderTree::Places places{RootURL::fromFileSystemPath("/home/u"), "u"};

// Expands "~" to the home folder that places uses, so "~/P/" becomes /home/u/P/. The two must stay
// the same, or the home cases would fall under the disk.
RootURL treeRoot(std::string path) {
  if (path.starts_with("~")) path = "/home/u" + path.substr(1);
  return RootURL::fromFileSystemPath(path);
}

// The anchor is the folder at which the tree starts to show names: a file in ~/Pictures/2024/Trip/
// anchored at ~/Pictures/ gives a Pictures node with the rest below it.
FolderTree::File file(const std::string& folder, const std::string& anchor,
                      std::optional<Unavailability> unavailability = std::nullopt) {
  return {treeRoot(folder), treeRoot(anchor), unavailability};
}
// Gives n equal entries, which the tree must count n times rather than merge as duplicates.
std::vector<FolderTree::File> files(int n, const std::string& folder, const std::string& anchor,
                                    std::optional<Unavailability> unavailability = std::nullopt) {
  return std::vector<FolderTree::File>(n, file(folder, anchor, unavailability));
}
template <class... Lists>
std::vector<FolderTree::File> join(Lists... lists) {
  // The fold over the comma operator appends the lists from left to right, so the files keep the
  // order of the arguments.
  std::vector<FolderTree::File> all;
  (all.insert(all.end(), lists.begin(), lists.end()), ...);
  return all;
}

// A plain folder gets no suffix, which keeps the expected strings short; a node of any other kind
// has to show it.
const char* kindText(Kind kind) {
  switch (kind) {
    case Kind::folder: return "";
    case Kind::home: return ":home";
    case Kind::volume: return ":volume";
    case Kind::disk: return ":disk";
  }
  // Reached just for a value outside the enumerators. It makes a comparison fail visibly instead
  // of leaving the function without a result.
  return "?";
}

// "name:kind count/subfolderCount" with "@watch" and "!status" when present
// and the children in brackets.
std::string describe(const std::vector<FolderTree::Node>& nodes) {
  // Works depth first, each call producing one comma-separated level. A node named P with two
  // files of its own and one in its child s gives "P 2/1 [s 1/0]".
  std::string text;
  for (const auto& node : nodes) {
    if (!text.empty()) text += ", ";
    text += node.name + kindText(node.kind) + " " + std::to_string(node.count) + "/" +
            std::to_string(node.subfolderCount);
    // The watch is written before the status, so a folder with both reads "@paused !offline".
    if (node.watch) text += node.watch == FolderWatch::active ? " @active" : " @paused";
    // A status that isn't offline is printed as missing, with its number of files. An available
    // folder has no status and prints nothing.
    if (node.status)
      text += node.status->isVolumeOffline() ? " !offline" : " !missing" + std::to_string(node.status->missingCount);
    if (!node.children.empty()) text += " [" + describe(node.children) + "]";
  }
  return text;
}

// The name becomes part of the test's name, so it may hold only letters, digits and underscores
// and must be unique in the suite.
struct TreeCase {
  const char* name;
  std::vector<FolderTree::File> files;
  std::vector<FolderTree::Folder> folders;
  std::string expected;
  // GoogleTest finds this by argument-dependent lookup and prints the case by name; otherwise it
  // would dump the object's bytes.
  friend void PrintTo(const TreeCase& c, std::ostream* os) { *os << c.name; }
};

class FolderTreeShape : public ::testing::TestWithParam<TreeCase> {};

TEST_P(FolderTreeShape, BuildsTheExpectedNodes) {
  const auto& c = GetParam();
  // The third argument would name an extra folder to include, and the fourth turns on the joining
  // of chains.
  FolderTree tree(c.files, c.folders, std::nullopt, true, places);
  EXPECT_EQ(describe(tree.nodes), c.expected);
  // Every file is counted exactly once, whatever domain it falls in.
  EXPECT_EQ(tree.totalCount(), static_cast<std::int64_t>(c.files.size()));
}

// In the expected strings the first number counts files directly in the folder and the second
// counts files in the folders below it, not the folders: one missing file in P, two in s and one
// in t give P "1/3". A folder without files and with a single child joins that child, as 2024/Trip
// does, unless it is watched. Domain nodes appear once files fall into more than one domain: home
// first, then the disk, then volumes by name. Missing files add up towards the parent (2 + 1 = 3),
// but offline ones add nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, FolderTreeShape,
    ::testing::Values(
        TreeCase{"EmptyChainCollapsesUnderSingleRoot",
                 {file("~/Pictures/2024/Trip/", "~/Pictures/"), file("~/Pictures/2023/", "~/Pictures/")},
                 {{treeRoot("~/Pictures/"), std::nullopt, false}},
                 "Pictures 0/2 [2023 1/0, 2024/Trip 1/0]"},
        TreeCase{"SiblingImportFoldersMergeIntoTheirParent",
                 {file("~/Pictures/A/", "~/Pictures/A/"), file("~/Pictures/B/", "~/Pictures/B/")},
                 {{treeRoot("~/Pictures/A/"), std::nullopt, false}, {treeRoot("~/Pictures/B/"), std::nullopt, false}},
                 "Pictures 0/2 [A 1/0, B 1/0]"},
        TreeCase{"SingleVolumeFolderIsNamedWithItsParent",
                 {file("/media/u/Card/DCIM/", "/media/u/Card/DCIM/")},
                 {},
                 "Card/DCIM:volume 1/0"},
        TreeCase{"VolumeRootIsNamedAlone", {file("/media/u/Card/", "/media/u/Card/")}, {}, "Card:volume 1/0"},
        TreeCase{"FolderDirectlyInHomeIsNamedAlone", {file("~/Pictures/", "~/Pictures/")}, {}, "Pictures 1/0"},
        TreeCase{"DiskFolderIsNamedWithItsParent", {file("/opt/shots/", "/opt/shots/")}, {}, "opt/shots 1/0"},
        TreeCase{"HomeAndVolume",
                 {file("~/Pictures/", "~/Pictures/"), file("/media/u/Archive/Raw/", "/media/u/Archive/Raw/")},
                 {},
                 "Home:home 0/1 [Pictures 1/0], Archive:volume 0/1 [Raw 1/0]"},
        TreeCase{"HomeDiskAndVolumeCountEachFileOnce",
                 {file("~/Pictures/", "~/Pictures/"), file("/media/u/Archive/Raw/", "/media/u/Archive/Raw/"),
                  file("/opt/shots/", "/opt/shots/")},
                 {},
                 "Home:home 0/1 [Pictures 1/0], Computer:disk 0/1 [opt/shots 1/0], Archive:volume 0/1 [Raw 1/0]"},
        TreeCase{"EveryMountFormIsAVolume",
                 {file("/run/media/u/Cam/A/", "/run/media/u/Cam/A/"), file("/media/Disk/B/", "/media/Disk/B/"),
                  file("/media/u/Card/C/", "/media/u/Card/C/")},
                 {},
                 "Cam:volume 0/1 [A 1/0], Card:volume 0/1 [C 1/0], Disk:volume 0/1 [B 1/0]"},
        TreeCase{"WatchedFolderWithoutFilesKeepsAnUncollapsedNode",
                 {file("~/P/a/", "~/P/"), file("~/P/W/sub/", "~/P/")},
                 {{treeRoot("~/P/"), std::nullopt, false}, {treeRoot("~/P/W/"), FolderWatch::active, false}},
                 "P 0/2 [a 1/0, W 0/1 @active [sub 1/0]]"},
        TreeCase{"FolderWithFilesAndOneSubfolderStays",
                 join(files(1, "~/P/x/", "~/P/"), files(1, "~/P/x/y/", "~/P/"), files(1, "~/P/z/", "~/P/")),
                 {},
                 "P 0/3 [x 1/1 [y 1/0], z 1/0]"},
        TreeCase{"AllOfflineIsOffline",
                 files(3, "~/P/", "~/P/", Unavailability::volumeOffline),
                 {},
                 "P 3/0 !offline"},
        TreeCase{"PartlyOfflineIsAvailable",
                 join(files(1, "~/P/", "~/P/", Unavailability::volumeOffline), files(2, "~/P/", "~/P/")),
                 {},
                 "P 3/0"},
        TreeCase{"MissingFilesAddUp",
                 join(files(2, "~/P/", "~/P/", Unavailability::fileMissing),
                      files(1, "~/P/s/", "~/P/", Unavailability::fileMissing)),
                 {},
                 "P 2/1 !missing3 [s 1/0 !missing1]"},
        TreeCase{"OfflineChildAddsNoMissingFiles",
                 join(files(1, "~/P/", "~/P/", Unavailability::fileMissing),
                      files(2, "~/P/s/", "~/P/", Unavailability::volumeOffline), files(1, "~/P/t/", "~/P/")),
                 {},
                 "P 1/3 !missing1 [s 2/0 !offline, t 1/0]"},
        TreeCase{"FolderRecordedOfflineIsOfflineWhateverItsFiles",
                 files(2, "~/P/", "~/P/"),
                 {{treeRoot("~/P/"), FolderWatch::paused, true}},
                 "P 2/0 @paused !offline"},
        TreeCase{"ChildrenInLocalizedStandardOrder",
                 {file("~/P/Day 10/", "~/P/"), file("~/P/Day 9/", "~/P/"), file("~/P/Banana/", "~/P/"),
                  file("~/P/apple/", "~/P/")},
                 {},
                 "P 0/4 [apple 1/0, Banana 1/0, Day 9 1/0, Day 10 1/0]"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FolderTree, NodeLookupFindsChainEndsButNotCollapsedFolders) {
  FolderTree tree({file("~/Pictures/2024/Trip/", "~/Pictures/"), file("~/Pictures/2023/", "~/Pictures/")},
                  {}, std::nullopt, true, places);
  // 2024 has no files and one child, so it lives on only in the name "2024/Trip" and has no node
  // of its own.
  EXPECT_EQ(tree.node(treeRoot("~/Pictures/2024/")), nullptr);
  // The lookup answers null for an unknown folder, so the assertion has to stop the test before
  // the pointer is used.
  ASSERT_NE(tree.node(treeRoot("~/Pictures/2024/Trip/")), nullptr);
  EXPECT_EQ(tree.node(treeRoot("~/Pictures/2024/Trip/"))->name, "2024/Trip");
  ASSERT_NE(tree.node(treeRoot("~/Pictures/")), nullptr);
  EXPECT_EQ(tree.node(treeRoot("~/Pictures/"))->kind, Kind::folder);
}

TEST(FolderTree, IncludedFolderGetsANodeOfCountZero) {
  auto only = files(2, "~/P/a/", "~/P/");
  FolderTree without(only, {}, std::nullopt, true, places);
  EXPECT_EQ(without.node(treeRoot("~/P/b/")), nullptr);
  // The included folder b has no file and no import folder, yet it gets a node. The tree without
  // it shows that the argument is the cause.
  FolderTree with(only, {}, treeRoot("~/P/b/"), true, places);
  ASSERT_NE(with.node(treeRoot("~/P/b/")), nullptr);
  EXPECT_EQ(with.node(treeRoot("~/P/b/"))->totalCount(), 0);
  // The parent's second number stays 2, since b adds no files.
  EXPECT_EQ(describe(with.nodes), "P 0/2 [a 2/0, b 0/0]");
}

TEST(FolderTree, EmptyInputGivesNoNodes) {
  // An import folder alone makes no node; it takes at least one file to start a tree.
  FolderTree tree({}, {{treeRoot("~/P/"), std::nullopt, false}}, std::nullopt, true, places);
  EXPECT_TRUE(tree.nodes.empty());
  EXPECT_EQ(tree.totalCount(), 0);
}

TEST(FolderTree, DomainsOfLinuxPlaces) {
  struct Case {
    const char* folder;
    const char* root;
    const char* name;
    Kind kind;
  };
  // The part after /media/ is a volume name unless it is the user's own name, in which case the
  // volume is one level deeper. So /media/Disk/x/ lies on Disk, but /media/u/ itself is just the
  // disk, as is another user's home.
  for (const auto& c : std::vector<Case>{{"~/Pictures/", "~/", "Home", Kind::home},
                                         {"/media/u/Card/DCIM/", "/media/u/Card/", "Card", Kind::volume},
                                         {"/run/media/u/Cam/", "/run/media/u/Cam/", "Cam", Kind::volume},
                                         {"/media/Disk/x/", "/media/Disk/", "Disk", Kind::volume},
                                         {"/Volumes/Card/x/", "/Volumes/Card/", "Card", Kind::volume},
                                         {"/media/u/", "/", "Computer", Kind::disk},
                                         {"/home/other/", "/", "Computer", Kind::disk},
                                         {"/opt/shots/", "/", "Computer", Kind::disk}}) {
    auto domain = FolderTree::Domain::of(treeRoot(c.folder), places);
    EXPECT_EQ(domain, (FolderTree::Domain{treeRoot(c.root), c.name, c.kind})) << c.folder;
  }
}

TEST(FolderTree, HomeOfTheFileSystemRootIsNoHome) {
  // With $HOME at "/" every folder would be "Home"; it counts as unknown.
  std::string saved = std::getenv("HOME") ? std::getenv("HOME") : "";
  ::setenv("HOME", "/", 1);
  // HOME is read during the call, so each value is set right before its own current(). The earlier
  // value was copied into a string because a later setenv may invalidate what getenv returned.
  auto current = FolderTree::Places::current();
  ::setenv("HOME", "/home/u", 1);
  auto home = FolderTree::Places::current();
  ::setenv("HOME", saved.c_str(), 1);
  EXPECT_EQ(current.home, std::nullopt);
  // Without a known home the folder falls through to the disk.
  EXPECT_EQ(FolderTree::Domain::of(treeRoot("/opt/x/"), current).kind, Kind::disk);
  EXPECT_EQ(home.home, treeRoot("~/"));
}

TEST(FolderTree, UncompactedBuildKeepsChains) {
  // With joining turned off, the empty folder 2024 keeps its own level between Pictures and Trip.
  FolderTree tree({file("~/Pictures/2024/Trip/", "~/Pictures/")}, {}, std::nullopt, false, places);
  EXPECT_EQ(describe(tree.nodes), "Pictures 0/1 [2024 0/1 [Trip 1/0]]");
}

}  // namespace
}  // namespace pelora
