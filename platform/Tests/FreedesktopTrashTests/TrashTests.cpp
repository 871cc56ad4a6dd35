#include "FreedesktopTrash/Trash.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "TestSupport/TestSupport.h"
#include "URL/FileError.h"
#include "URL/URL.h"

namespace pelora {
namespace {

TEST(FreedesktopTrash, TrashFolderNames) {
  const std::pair<const char*, bool> cases[] = {
      {".Trash", true},     {".Trashes", true},  {".Trash-1000", true}, {".Trash-0", true},
      {".Trash-", false},   {".Trash-1a", false}, {".trash", false},    {"Trash", false},
      {".Trash2", false},   {"", false},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(isTrashFolderName(name), expected) << name;
}

TEST(FreedesktopTrash, PathsInATrash) {
  pelora::testing::TemporaryDirectory temporary;
  auto real = std::filesystem::canonical(temporary.path());
  std::filesystem::create_directories(real / "data" / "Trash" / "files");
  std::filesystem::create_directory_symlink(real / "data", real / "link");
  pelora::testing::ScopedEnvironmentVariable dataHome("XDG_DATA_HOME", (real / "link").string());

  std::string trash = (real / "data" / "Trash").string();
  const std::pair<std::string, bool> cases[] = {
      {"/home/jo/.Trash/x.jpg", true},
      {"/Volumes/Card/.Trashes/501/x.jpg", true},
      {"/media/jo/CARD/.Trash-1000/files/Shoot", true},
      {"/home/jo/Trash/x.jpg", false},
      {"/home/jo/.trash/x.jpg", false},
      {"/home/jo/.Trash", true},
      {(real / "link" / "Trash" / "files" / "Shoot").string(), true},
      {trash + "/files/Shoot", true},
      {trash, true},
      {trash + "Can/x", false},
      {(real / "data" / "Photos").string(), false},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(isInTrash(path), expected) << path;
  EXPECT_EQ(homeTrashDirectory(), (real / "link" / "Trash").string());
}

}  // namespace
}  // namespace pelora

namespace pelora {
namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class TrashMoves : public ::testing::Test {
 protected:
  TrashMoves() : dataHome("XDG_DATA_HOME", (real() / "data").string()) {
    fs::create_directories(real() / "Photos" / "Shoot");
    std::ofstream(real() / "Photos" / "Shoot" / "a b.jpg") << "pixels";
    std::ofstream(real() / "Photos" / "a b.jpg") << "other";
  }
  fs::path real() const { return fs::canonical(temporary.path()); }
  fs::path trash() const { return real() / "data" / "Trash"; }

  testing::TemporaryDirectory temporary;
  testing::ScopedEnvironmentVariable dataHome;
};

TEST_F(TrashMoves, ItemsGoToTheHomeTrashWithTheirInfoAndComeBackIntact) {
  std::string folder = (real() / "Photos" / "Shoot").string();
  std::time_t when = 1740821405;
  std::string trashed = moveToTrash(folder, when);
  EXPECT_EQ(trashed, (trash() / "files" / "Shoot").string());
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_EQ(contents(fs::path(trashed) / "a b.jpg"), "pixels");
  std::tm local{};
  ::localtime_r(&when, &local);
  char date[32];
  std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
  EXPECT_EQ(contents(trash() / "info" / "Shoot.trashinfo"),
            "[Trash Info]\nPath=" + percentEncodePath(folder) + "\nDeletionDate=" + date + "\n");
  EXPECT_NE(percentEncodePath(folder).find("Photos/Shoot"), std::string::npos);

  // A second item of the same name takes the next free one.
  std::string file = (real() / "Photos" / "a b.jpg").string();
  fs::create_directories(real() / "Photos" / "Shoot");
  std::string second = moveToTrash(folder, when);
  EXPECT_EQ(second, (trash() / "files" / "Shoot 2").string());
  EXPECT_TRUE(fs::exists(trash() / "info" / "Shoot 2.trashinfo"));

  // Putting back refuses to replace what now lies at the original place.
  fs::create_directories(folder);
  EXPECT_THROW(restoreFromTrash(trashed, folder), FileError);
  EXPECT_TRUE(fs::exists(trashed));
  EXPECT_TRUE(fs::exists(trash() / "info" / "Shoot.trashinfo"));
  EXPECT_TRUE(fs::is_empty(folder));
  fs::remove(folder);

  restoreFromTrash(trashed, folder);
  EXPECT_EQ(contents(fs::path(folder) / "a b.jpg"), "pixels");
  EXPECT_FALSE(fs::exists(trash() / "info" / "Shoot.trashinfo"));
  EXPECT_FALSE(fs::exists(trashed));
  EXPECT_THROW(restoreFromTrash(trashed, folder + "-again"), FileError);

  EXPECT_EQ(contents(moveToTrash(file, when)), "other");
  EXPECT_THROW(moveToTrash((real() / "Photos" / "missing").string(), when), FileError);
}

}  // namespace
}  // namespace pelora

namespace pelora {
namespace {

namespace fs = std::filesystem;

constexpr const char* kMountFolderVariable = "PELORA_TRASH_TEST_MOUNT_FOLDER";

std::string fileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

// What the test does inside a mount namespace of its own: `root` holds the
// home's data folder and a folder "volume" that is bound a second time at
// "mounted" (one file system, two mounts), as a bind mount or a second
// mount of a disk is.
void trashAcrossMountsOfOneFileSystem(const fs::path& root) {
  const std::string uid = std::to_string(::getuid());
  fs::create_directories(root / "volume");
  fs::create_directories(root / "mounted");
  ASSERT_TRUE(run("mount --bind '" + (root / "volume").string() + "' '" + (root / "mounted").string() + "'"));
  testing::ScopedEnvironmentVariable dataHome("XDG_DATA_HOME", (root / "data").string());
  const fs::path mounted = root / "mounted";

  // No $topdir/.Trash: the mount's own .Trash-$uid, private to the user.
  std::ofstream(mounted / "DSC_0001.jpg") << "pixels";
  const std::string first = moveToTrash((mounted / "DSC_0001.jpg").string(), 1740821405);
  EXPECT_EQ(first, (mounted / (".Trash-" + uid) / "files" / "DSC_0001.jpg").string());
  EXPECT_EQ(fileText(first), "pixels");
  EXPECT_FALSE(fs::exists(mounted / "DSC_0001.jpg"));
  EXPECT_EQ(fs::status(mounted / (".Trash-" + uid)).permissions() & fs::perms::all, fs::perms::owner_all);
  // The info names the file relative to the mount's top.
  const std::string info = fileText(mounted / (".Trash-" + uid) / "info" / "DSC_0001.jpg.trashinfo");
  EXPECT_NE(info.find("\nPath=DSC_0001.jpg\n"), std::string::npos) << info;
  EXPECT_FALSE(fs::exists(root / "data" / "Trash" / "files" / "DSC_0001.jpg"));

  // A shared .Trash with the sticky bit: its $uid folder.
  fs::create_directory(mounted / ".Trash");
  fs::permissions(mounted / ".Trash", fs::perms::all | fs::perms::sticky_bit);
  std::ofstream(mounted / "DSC_0002.jpg") << "more";
  EXPECT_EQ(moveToTrash((mounted / "DSC_0002.jpg").string(), 1740821405),
            (mounted / ".Trash" / uid / "files" / "DSC_0002.jpg").string());

  // A shared .Trash that is a link, or lacks the sticky bit, is not sound.
  fs::remove_all(mounted / ".Trash");
  fs::create_directory(mounted / "elsewhere");
  fs::create_directory_symlink(mounted / "elsewhere", mounted / ".Trash");
  std::ofstream(mounted / "DSC_0003.jpg") << "third";
  EXPECT_EQ(moveToTrash((mounted / "DSC_0003.jpg").string(), 1740821405),
            (mounted / (".Trash-" + uid) / "files" / "DSC_0003.jpg").string());
  EXPECT_TRUE(fs::is_empty(mounted / "elsewhere"));

  // On a read-only mount it stays, and the error names the read-only
  // volume, not the failed rename into the home Trash (EXDEV) that came
  // first: with no trash on the mount, and with one made before.
  std::ofstream(mounted / "DSC_0004.jpg") << "kept";
  fs::remove_all(mounted / (".Trash-" + uid));
  fs::remove(mounted / ".Trash");
  for (const bool withTrash : {false, true}) {
    if (withTrash) {
      ASSERT_TRUE(run("mount -o remount,bind,rw '" + mounted.string() + "'"));
      fs::create_directories(mounted / (".Trash-" + uid) / "files");
      fs::create_directories(mounted / (".Trash-" + uid) / "info");
      fs::permissions(mounted / (".Trash-" + uid), fs::perms::owner_all);
    }
    ASSERT_TRUE(run("mount -o remount,bind,ro '" + mounted.string() + "'"));
    try {
      moveToTrash((mounted / "DSC_0004.jpg").string(), 1740821405);
      ADD_FAILURE() << "moved out of a read-only mount";
    } catch (const FileError& error) {
      EXPECT_EQ(error.code, FileError::Code::fileWriteVolumeReadOnly) << error.what();
      EXPECT_EQ(error.posixError, EROFS);
      EXPECT_EQ(error.path, (mounted / "DSC_0004.jpg").string());
      EXPECT_NE(std::string(error.what()).find("read-only"), std::string::npos) << error.what();
    }
    EXPECT_EQ(fileText(mounted / "DSC_0004.jpg"), "kept");
  }
  run("umount '" + mounted.string() + "'");
}

// A file on a second mount of the home's file system: the rename into the
// home Trash fails with EXDEV, the trash at the top of its own mount takes
// it. Runs itself again in a private mount namespace (the mounts end with
// it); skipped where no such namespace can be made.
TEST(FreedesktopTrash, AFileOnAnotherMountOfTheSameFileSystemGoesToItsMountsTrash) {
  if (const char* folder = std::getenv(kMountFolderVariable)) {
    trashAcrossMountsOfOneFileSystem(folder);
    return;
  }
  if (!run("unshare -m --propagation private true >/dev/null 2>&1") &&
      !run("unshare -rm --propagation private true >/dev/null 2>&1"))
    GTEST_SKIP() << "No mount namespace can be made here (unshare -m fails), so no second mount can be tried";
  testing::TemporaryDirectory temporary;
  const fs::path root = fs::canonical(temporary.path());
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const std::string inner = std::string(kMountFolderVariable) + "='" + root.string() + "' '" + self +
                            "' --gtest_filter=FreedesktopTrash.AFileOnAnotherMountOfTheSameFileSystemGoesToItsMountsTrash";
  const std::string unshare = run("unshare -m --propagation private true >/dev/null 2>&1")
                                  ? "unshare -m --propagation private"
                                  : "unshare -rm --propagation private";
  std::string output;
  FILE* pipe = ::popen((unshare + " sh -c \"" + inner + "\" 2>&1").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
  const int status = ::pclose(pipe);
  EXPECT_EQ(status, 0) << output;
  EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

}  // namespace
}  // namespace pelora
