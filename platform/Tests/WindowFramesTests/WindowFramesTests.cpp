#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "Dependencies/BuiltinDependencies.h"

#include "TestSupport/SpecialFiles.h"
#include "TestSupport/TestSupport.h"
#include "WindowFrames/WindowFrames.h"

namespace pelora {
namespace {

std::string contents(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

TEST(WindowFrameStore, SavesAndRestoresFramesByName) {
  testing::TemporaryDirectory folder;
  WindowFrameStore store(folder.path() / "state" / "window-frames");
  EXPECT_EQ(store.frame("Acknowledgements"), std::nullopt);
  EXPECT_TRUE(store.save("Acknowledgements", {10, -20, 680, 560}));
  EXPECT_TRUE(store.save("Projects", {0, 0, 800, 600}));
  EXPECT_TRUE(store.save("Acknowledgements", {30, 40, 700, 580}));
  WindowFrameStore reopened(folder.path() / "state" / "window-frames");
  EXPECT_EQ(reopened.frame("Acknowledgements"), (WindowFrame{30, 40, 700, 580}));
  EXPECT_EQ(reopened.frame("Projects"), (WindowFrame{0, 0, 800, 600}));
}

// A removed frame is forgotten, in the file too; the others stay. Removing
// a name the store does not hold writes nothing.
TEST(WindowFrameStore, RemovingAFrameForgetsItsNameAndKeepsTheOthers) {
  testing::TemporaryDirectory folder;
  const auto file = folder.path() / "state" / "window-frames";
  WindowFrameStore store(file);
  EXPECT_TRUE(store.remove("Projects"));
  EXPECT_FALSE(std::filesystem::exists(file));
  ASSERT_TRUE(store.save("Project%20/a", {1, 2, 800, 600}));
  ASSERT_TRUE(store.save("Projects", {3, 4, 640, 480}));
  EXPECT_TRUE(store.remove("Project%20/a"));
  EXPECT_EQ(WindowFrameStore(file).frame("Project%20/a"), std::nullopt);
  EXPECT_EQ(WindowFrameStore(file).frame("Projects"), (WindowFrame{3, 4, 640, 480}));
  EXPECT_EQ(contents(file), "Projects 3 4 640 480\n");
  EXPECT_TRUE(store.remove("Project%20/a"));
  EXPECT_EQ(contents(file), "Projects 3 4 640 480\n");
  EXPECT_TRUE(store.remove("Projects"));
  EXPECT_EQ(contents(file), "");
}

TEST(WindowFrameStore, RefusesBadNamesAndIgnoresDamagedLines) {
  testing::TemporaryDirectory folder;
  auto file = folder.path() / "window-frames";
  std::ofstream(file) << "Good 1 2 3 4\nBroken 1 two 3 4\nEmpty 0 0 0 0\n";
  WindowFrameStore store(file);
  EXPECT_EQ(store.frame("Good"), (WindowFrame{1, 2, 3, 4}));
  EXPECT_EQ(store.frame("Broken"), std::nullopt);
  EXPECT_EQ(store.frame("Empty"), std::nullopt);
  for (const char* name : {"", "two words", "line\nbreak"}) EXPECT_FALSE(store.save(name, {0, 0, 1, 1})) << name;
  EXPECT_FALSE(store.save("Flat", {0, 0, 10, 0}));
}

// Only the store writes the file: a line that is no frame is damage. Reads
// go on with the frames understood and move nothing; the next save keeps
// the file aside as it was and writes those frames and the new one only.
TEST(WindowFrameStore, ASaveKeepsAFileWithDamagedLinesAsideAndWritesWhatItUnderstood) {
  testing::TemporaryDirectory folder;
  const auto file = folder.path() / "window-frames";
  const std::string damaged = "Good 1 2 3 4\n[[[[[[[[\nTrailing 1 2 3 4 5\n";
  std::ofstream(file) << damaged;
  WindowFrameStore store(file);
  EXPECT_EQ(store.frame("Good"), (WindowFrame{1, 2, 3, 4}));
  EXPECT_EQ(store.frame("Trailing"), std::nullopt);
  EXPECT_EQ(contents(file), damaged);
  withDependencies(
      [](DependencyValues& values) {
        values.set<DateGenerator>(DateGenerator::constant(Date::fromSecondsSince1970(1'700'000'000)));
      },
      [&] { EXPECT_TRUE(store.save("Projects", {5, 6, 800, 600})); });
  EXPECT_EQ(contents(folder.path() / "window-frames.damaged-20231114-221320"), damaged);
  EXPECT_EQ(contents(file), "Good 1 2 3 4\nProjects 5 6 800 600\n");
  // A sound file is rewritten in place.
  EXPECT_TRUE(store.save("Good", {7, 8, 9, 10}));
  EXPECT_EQ(contents(file), "Good 7 8 9 10\nProjects 5 6 800 600\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 2);
}

// A FIFO, a link to /dev/zero, a folder or a file of gigabytes in place of
// the frames is refused at once: no frame is known, and saving one writes a
// file of its own in its place (a folder stays, refusing the save).
TEST(WindowFrameStore, AFramesFileThatIsNoRegularFileOfItsSizeHoldsNoFrame) {
  testing::TemporaryDirectory folder;
  const auto file = folder.path() / "state" / "window-frames";
  for (testing::SpecialFile kind : testing::specialFiles()) {
    testing::placeSpecialFile(file, kind);
    WindowFrameStore store(file);
    EXPECT_EQ(store.frame("Projects"), std::nullopt) << describe(kind);
    const bool saved = store.save("Projects", {1, 2, 800, 600});
    EXPECT_EQ(saved, kind != testing::SpecialFile::folder) << describe(kind);
    if (saved) EXPECT_EQ(WindowFrameStore(file).frame("Projects"), (WindowFrame{1, 2, 800, 600})) << describe(kind);
  }
}

}  // namespace
}  // namespace pelora
