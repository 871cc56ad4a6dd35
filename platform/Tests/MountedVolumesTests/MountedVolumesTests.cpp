#include "MountedVolumes/MountedVolumes.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace pelora {
namespace {

TEST(MountedVolumes, ParsesMountInfo) {
  const char* text =
      "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
      "40 22 8:17 / /media/jo/My\\040Card rw,nosuid shared:20 master:3 - exfat /dev/sdb1 rw\n"
      "41 22 8:1 /srv/photos /mnt/photos rw - ext4 /dev/sda1 rw\n"
      "garbage line\n"
      "42 22 0:45 / /tmp rw - tmpfs tmpfs rw\n";
  auto volumes = parseMountInfo(text);
  ASSERT_EQ(volumes.size(), 4u);
  EXPECT_EQ(volumes[0].mountPoint, "/");
  EXPECT_EQ(volumes[0].fileSystemType, "ext4");
  EXPECT_EQ(volumes[0].source, "/dev/sda1");
  EXPECT_EQ(volumes[0].deviceId, static_cast<std::uint64_t>(makedev(8, 1)));
  EXPECT_EQ(volumes[1].mountPoint, "/media/jo/My Card");
  EXPECT_EQ(volumes[1].fileSystemType, "exfat");
  EXPECT_EQ(volumes[2].root, "/srv/photos");
  EXPECT_EQ(volumes[2].mountPoint, "/mnt/photos");
  EXPECT_EQ(volumes[3].deviceId, static_cast<std::uint64_t>(makedev(0, 45)));
}

TEST(MountedVolumes, FindsTheVolumeOfAPath) {
  auto volumes = mountedVolumes();
  ASSERT_FALSE(volumes.empty());
  auto root = volumeContaining("/", volumes);
  ASSERT_TRUE(root);
  EXPECT_EQ(root->mountPoint, "/");
  struct stat info;
  ASSERT_EQ(::stat("/proc/self", &info), 0);
  auto proc = volumeContaining("/proc/self", volumes);
  ASSERT_TRUE(proc);
  EXPECT_EQ(proc->mountPoint, "/proc");
  EXPECT_FALSE(volumeContaining("/no/such/path/here", volumes));

  // Device numbers decide before path prefixes: a fake volume list whose only
  // entry for "/" has another device still answers by prefix.
  std::vector<MountedVolume> fake{{"/", "/", "x", "ext4", 0, "U", "L"}};
  EXPECT_EQ(volumeContaining("/proc", fake)->uuid, "U");
}

}  // namespace
}  // namespace pelora
