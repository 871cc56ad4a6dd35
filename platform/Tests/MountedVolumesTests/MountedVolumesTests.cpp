/*
 * Checks how a Linux mount table becomes a list of volumes, how a path is matched to one of them,
 * and how volumes under the machine's media folders are left out. Parsing runs on fixed text,
 * while the lookup reads the table of the running machine and so needs /proc to be mounted there.
 * The last test changes mounts and the environment, so it works in a child process whose exit
 * status carries the result back.
 */
#include "MountedVolumes/MountedVolumes.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace pelora {
namespace {

TEST(MountedVolumes, ParsesMountInfo) {
  // The number of optional fields before the lone "-" differs: one for "/", two for the card, none
  // for /mnt/photos. The type and source can therefore only be found from the separator, not by a
  // fixed column. The C++ "\\040" is the table's octal escape \040 for a space.
  const char* text =
      "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
      "40 22 8:17 / /media/jo/My\\040Card rw,nosuid shared:20 master:3 - exfat /dev/sdb1 rw\n"
      "41 22 8:1 /srv/photos /mnt/photos rw - ext4 /dev/sda1 rw\n"
      "garbage line\n"
      "42 22 0:45 / /tmp rw - tmpfs tmpfs rw\n";
  auto volumes = parseMountInfo(text);
  // Five lines give four volumes: the garbage line is dropped and the tmpfs line after it is still
  // read. An assertion that stops the test, since the indexes below need all four.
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
  // "/" is a prefix of this path too, but a path that does not exist gets no volume.
  EXPECT_FALSE(volumeContaining("/no/such/path/here", volumes));

  // Device numbers decide before path prefixes: a fake volume list whose only
  // entry for "/" has another device still answers by prefix.
  std::vector<MountedVolume> fake{{"/", "/", "x", "ext4", 0, "U", "L"}};
  EXPECT_EQ(volumeContaining("/proc", fake)->uuid, "U");
}


// Keeps the order of the list, so a comparison with the result also checks that filtering does not
// reorder.
std::vector<std::string> mountPoints(const std::vector<MountedVolume>& volumes) {
  std::vector<std::string> points;
  for (const auto& volume : volumes) points.push_back(volume.mountPoint);
  return points;
}

TEST(MountedVolumes, TheMachinesRemovableVolumesAreLeftOutByPath) {
  std::vector<MountedVolume> volumes;
  for (const char* point : {"/", "/media", "/media/CANON_BIG", "/media/jo/My Card", "/run/media/jo/EOS_DIGITAL",
                            "/mediaserver", "/run/mediadata", "/mnt/media", "/home/jo/media/Card", "/run/user/0"})
    volumes.push_back(MountedVolume{.mountPoint = point});
  // Four of the ten leave: /media itself, two mounts below it and one below /run/media. The match
  // is on whole path components from the start, so /mediaserver and /run/mediadata stay, as does a
  // "media" folder deeper in a path.
  EXPECT_EQ(mountPoints(withoutMachineMedia(volumes)),
            (std::vector<std::string>{"/", "/mediaserver", "/run/mediadata", "/mnt/media", "/home/jo/media/Card",
                                      "/run/user/0"}));
}

TEST(MountedVolumes, ATestProcessSeesNoCardInTheMachinesReader) {
  // In a copy of the test process with a mount table of its own, a card
  // mounted under /media as the system mounts one: the test process does
  // not see it, a process without the variable does.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Exit 0 means all checks held and 10 that the mounts could not be prepared here; both pass.
  // Every other status names the failed step, such as 4 for a card that was seen and 6 for one
  // still hidden without the variable. The mounts are made private first so that nothing spreads
  // to the machine's table, and /media is covered by a tmpfs before the mkdir, so the folder is
  // not created on the real disk.
  EXPECT_EXIT(
      {
        const char* media = std::getenv(kMachineMediaVariable);
        if (!media || std::string(media) != kMachineMediaHidden) std::_Exit(2);
        if (::unshare(CLONE_NEWNS) != 0) std::_Exit(10);  // no mount namespace here
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) std::_Exit(10);
        if (::mount("tmpfs", "/media", "tmpfs", 0, "size=64k") != 0) std::_Exit(10);
        if (::mkdir("/media/CANON_BIG", 0755) != 0) std::_Exit(3);
        if (::mount("tmpfs", "/media/CANON_BIG", "tmpfs", 0, "size=64k") != 0) std::_Exit(3);
        const auto hasCard = [](const std::vector<MountedVolume>& volumes) {
          return std::any_of(volumes.begin(), volumes.end(),
                             [](const MountedVolume& v) { return v.mountPoint == "/media/CANON_BIG"; });
        };
        if (hasCard(mountedVolumes())) std::_Exit(4);
        if (mountedVolumes().empty()) std::_Exit(5);
        ::unsetenv(kMachineMediaVariable);
        if (!hasCard(mountedVolumes())) std::_Exit(6);
        std::_Exit(0);
      },
      [](int status) { return WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 10); }, "");
}

}  // namespace
}  // namespace pelora
