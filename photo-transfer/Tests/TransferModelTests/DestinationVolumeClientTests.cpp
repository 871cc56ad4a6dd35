// Where destination roots lie: roots grouped by volume, roots not made yet
// placed on their nearest folder's volume, and what the kernel says of a
// volume's space and removability.
#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <filesystem>
#include <fstream>

#include "Dependencies/Dependencies.h"
#include "IssueReporting/IssueReporting.h"
#include "TestSupport/TestSupport.h"
#include "TransferModel/DestinationVolumeClient.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;

RootURL root(const fs::path& path) { return RootURL::fromFileSystemPath(path.string()); }

TEST(DestinationVolumeClient, GroupsRootsByTheVolumeOfTheirNearestExistingFolder) {
  testing::TemporaryDirectory home, disk;
  fs::create_directories(home.path() / "Photos");
  fs::create_directories(disk.path() / "Backup");
  // Two volumes, as the mount table would list them: one at the first
  // folder, one at the second.
  std::vector<MountedVolume> volumes{
      {home.path().string(), "/", "tmpfs", "tmpfs", 0, std::nullopt, std::nullopt},
      {disk.path().string(), "/", "/dev/sdz1", "exfat", 0, std::nullopt, std::string("CARD")},
  };
  auto result = DestinationVolumeClient::resolve(
      {root(disk.path() / "Backup/2026/not-yet"), root(home.path() / "Photos"), root(home.path() / "Other"),
       root(disk.path() / "Backup/2026/not-yet")},
      volumes);
  ASSERT_EQ(result.volumes.size(), 2u);
  EXPECT_EQ(result.volumes[0].url, URL::fileURL(disk.path().string(), true));
  EXPECT_EQ(result.volumes[0].name, "CARD");
  EXPECT_EQ(result.volumes[0].roots, (std::vector<RootURL>{root(disk.path() / "Backup/2026/not-yet")}));
  EXPECT_EQ(result.volumes[1].roots, (std::vector<RootURL>{root(home.path() / "Photos"), root(home.path() / "Other")}));
  EXPECT_EQ(result.volumes[1].name, home.path().filename().string());
  EXPECT_FALSE(result.volumes[1].reclaimable);
  EXPECT_FALSE(result.volumes[1].isRemovable);
  struct statvfs space {};
  ASSERT_EQ(::statvfs(home.path().c_str(), &space), 0);
  ASSERT_TRUE(result.volumes[1].free);
  EXPECT_GT(*result.volumes[1].free, 0);

  EXPECT_TRUE(DestinationVolumeClient::resolve({}, volumes).volumes.empty());
}

TEST(DestinationVolumeClient, TheLiveClientFindsTheVolumeOfATemporaryFolder) {
  testing::TemporaryDirectory folder;
  auto result = DestinationVolumeClient::liveValue().resolveRoots({root(folder.path() / "new")});
  ASSERT_EQ(result.volumes.size(), 1u);
  EXPECT_EQ(result.volumes[0].roots.size(), 1u);
  EXPECT_TRUE(result.volumes[0].free);
}

TEST(DestinationVolumeClient, ABlockDeviceIsRemovableWhenItsDiskIsFlaggedSo) {
  testing::TemporaryDirectory sys, dev;
  // sysfs links each block device to its folder; a partition lies inside
  // its disk's folder.
  fs::create_directories(sys.path() / "devices/sdz/sdz1");
  std::ofstream(sys.path() / "devices/sdz/removable") << "1\n";
  std::ofstream(sys.path() / "devices/sdz/sdz1/partition") << "1\n";
  fs::create_directories(sys.path() / "devices/vdz");
  std::ofstream(sys.path() / "devices/vdz/removable") << "0\n";
  fs::create_directories(sys.path() / "class");
  fs::create_directory_symlink(sys.path() / "devices/sdz/sdz1", sys.path() / "class/sdz1");
  fs::create_directory_symlink(sys.path() / "devices/sdz", sys.path() / "class/sdz");
  fs::create_directory_symlink(sys.path() / "devices/vdz", sys.path() / "class/vdz");
  // Device nodes stand in as plain files; a by-label link leads to one.
  for (const char* name : {"sdz1", "sdz", "vdz"}) std::ofstream(dev.path() / name) << "";
  fs::create_symlink(dev.path() / "sdz1", dev.path() / "CARD");

  std::string sysBlock = (sys.path() / "class").string();
  auto removable = [&](const fs::path& source) { return DestinationVolumeClient::isRemovableSource(source.string(), sysBlock); };
  EXPECT_TRUE(removable(dev.path() / "sdz1"));
  EXPECT_TRUE(removable(dev.path() / "CARD"));
  EXPECT_TRUE(removable(dev.path() / "sdz"));
  EXPECT_FALSE(removable(dev.path() / "vdz"));
  EXPECT_FALSE(removable(dev.path() / "missing"));
  EXPECT_FALSE(DestinationVolumeClient::isRemovableSource("tmpfs", sysBlock));
}

TEST(DestinationVolumeClient, TheTestValueReportsAndThrows) {
  ExpectedIssues issues("Unimplemented: 'DestinationVolumeClient.resolveRoots'");
  EXPECT_THROW(DestinationVolumeClient::testValue().resolveRoots({}), UnimplementedError);
  EXPECT_EQ(issues.matched(), 1);
}

}  // namespace
}  // namespace pelora
