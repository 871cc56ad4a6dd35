#include <gtest/gtest.h>

#include <fstream>

#include "TestSupport/TestSupport.h"
#include "WindowFrames/WindowFrames.h"

namespace pelora {
namespace {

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

}  // namespace
}  // namespace pelora
