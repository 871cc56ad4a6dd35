#include "FreedesktopTrash/Trash.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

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
