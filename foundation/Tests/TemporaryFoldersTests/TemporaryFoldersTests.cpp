// The temporary folders a bounded way out removes: what is listed goes with
// everything it holds, links are removed and never followed, what was
// forgotten stays, and a list that cannot take a folder says so.
#include "TemporaryFolders/TemporaryFolders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;

// Covers the whole path of a listed folder, from being noted to being gone, beside one that was
// taken off the list in time.
TEST(TemporaryFolders, ListedFoldersGoWithAllTheyHoldAndLinksAreNotFollowed) {
  testing::TemporaryDirectory temporary;
  const fs::path listed = temporary.path() / "Pelora-listed";
  const fs::path forgotten = temporary.path() / "Pelora-forgotten";
  const fs::path outside = temporary.path() / "outside";
  fs::create_directories(listed / "a" / "b" / "c");
  fs::create_directories(outside);
  fs::create_directories(forgotten);
  std::ofstream(outside / "keep.txt") << "kept";
  // Many entries in one folder, and below them a file three levels down, put the removal through a
  // wide tree and a deep one.
  for (int i = 0; i < 300; ++i) std::ofstream(listed / ("photo " + std::to_string(i) + ".heic")) << i;
  std::ofstream(listed / "a" / "b" / "c" / "deep.jpg") << "deep";
  fs::create_directory_symlink(outside, listed / "a" / "link");
  // The count covers the whole process, so the check below compares with what was listed before
  // this test.
  const int before = temporaryFoldersListed();
  ASSERT_TRUE(noteTemporaryFolder(listed.string()));
  ASSERT_TRUE(noteTemporaryFolder(forgotten.string()));
  forgetTemporaryFolder(forgotten.string());
  EXPECT_EQ(temporaryFoldersListed(), before + 1);
  removeTemporaryFoldersNow();
  EXPECT_FALSE(fs::exists(listed));
  EXPECT_TRUE(fs::exists(forgotten));
  EXPECT_TRUE(fs::exists(outside / "keep.txt")) << "the link was followed";
  // Zero and not `before`: the removal empties the list, including entries this test did not add.
  EXPECT_EQ(temporaryFoldersListed(), 0);
}

TEST(TemporaryFolders, AFolderTheListCannotTakeIsRefused) {
  EXPECT_FALSE(noteTemporaryFolder(""));
  EXPECT_FALSE(noteTemporaryFolder("relative/folder"));
  EXPECT_FALSE(noteTemporaryFolder("/" + std::string(5000, 'x')));
  ASSERT_EQ(temporaryFoldersListed(), 0);
  std::vector<std::string> paths;
  for (int i = 0; i < 64; ++i) paths.push_back("/nonexistent/pelora-" + std::to_string(i));
  int taken = 0;
  // The bool adds as 0 or 1, so `taken` counts the accepted paths. None of them exists on disk;
  // noting a path does not require its folder.
  for (const auto& path : paths) taken += noteTemporaryFolder(path);
  EXPECT_EQ(taken, 64);
  EXPECT_FALSE(noteTemporaryFolder("/nonexistent/one-too-many"));
  // The list outlives the test, so its entries are taken off again.
  for (const auto& path : paths) forgetTemporaryFolder(path);
  EXPECT_EQ(temporaryFoldersListed(), 0);
}

}  // namespace
}  // namespace pelora
