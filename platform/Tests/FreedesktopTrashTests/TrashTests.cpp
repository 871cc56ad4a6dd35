#include "FreedesktopTrash/Trash.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "TestSupport/TestSupport.h"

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
