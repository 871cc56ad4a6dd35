/*
 * Checks how a bundle's name turns two base folders into the bundle's own support and caches
 * folders. In a sandbox the bases are returned as they are; outside it the bundle's info entry, or
 * failing that its identifier, names a subfolder in both, and a bundle with neither stops the
 * program. The pair used in tests shares one parent folder and is the same on each request within
 * a process.
 */
#include "BundleDirectories/BundleDirectories.h"

#include <gtest/gtest.h>

namespace pelora {
namespace {

const URL support = URL::fileURL("/home/jo/.local/share", true);
const URL caches = URL::fileURL("/home/jo/.cache", true);

TEST(BundleDirectories, ASandboxKeepsTheFoldersAsTheyAre) {
  // Both an identifier and a name are present, so only the sandbox flag can explain the unchanged
  // folders.
  MainBundle bundle{"co.example.App", {{"BundleDirectoryName", "Named"}}};
  auto directories = BundleDirectories::live(true, bundle, support, caches);
  EXPECT_EQ(directories.applicationSupportDirectory(), support);
  EXPECT_EQ(directories.cachesDirectory(), caches);
}

TEST(BundleDirectories, TheFolderNameComesFromTheBundle) {
  struct Case {
    MainBundle bundle;
    const char* expectedSupport;
    const char* expectedCaches;
  };
  // The rows cover the order of choice: entry before identifier, identifier alone, entry alone.
  // Expected values are URL texts, so the space in "My App" is written %20 and the folder ends in
  // a slash.
  const Case cases[] = {
      {{"co.example.App", {{"BundleDirectoryName", "My App"}}}, "file:///home/jo/.local/share/My%20App/",
       "file:///home/jo/.cache/My%20App/"},
      {{"co.example.App", {}}, "file:///home/jo/.local/share/co.example.App/", "file:///home/jo/.cache/co.example.App/"},
      {{std::nullopt, {{"BundleDirectoryName", "Named"}}}, "file:///home/jo/.local/share/Named/",
       "file:///home/jo/.cache/Named/"},
  };
  for (const auto& c : cases) {
    auto directories = BundleDirectories::live(false, c.bundle, support, caches);
    EXPECT_EQ(directories.applicationSupportDirectory().absoluteString(), c.expectedSupport);
    EXPECT_EQ(directories.cachesDirectory().absoluteString(), c.expectedCaches);
  }
  // Uses the running test program's bundle, whose info must carry this entry.
  EXPECT_EQ(MainBundle::application().infoString("BundleDirectoryName"), "Pelora");
}

TEST(BundleDirectoriesDeathTest, ABundleWithoutANameStopsTheProgram) {
  // A default bundle has neither identifier nor entry. The call dies in a child process, and its
  // error output must contain this text.
  EXPECT_DEATH(BundleDirectories::live(false, MainBundle{}, support, caches),
               "cannot namespace per-app directories");
}

TEST(BundleDirectories, TheTestValueIsOneFreshPairPerProcess) {
  auto first = BundleDirectories::testValue();
  auto second = BundleDirectories::testValue();
  EXPECT_EQ(first.applicationSupportDirectory(), second.applicationSupportDirectory());
  EXPECT_EQ(first.cachesDirectory(), second.cachesDirectory());
  URL supportFolder = first.applicationSupportDirectory();
  EXPECT_EQ(supportFolder.lastPathComponent(), "Application Support");
  EXPECT_EQ(first.cachesDirectory().lastPathComponent(), "Caches");
  EXPECT_EQ(supportFolder.deletingLastPathComponent(), first.cachesDirectory().deletingLastPathComponent());
  // Starting the backward search at 0 makes this a test for the prefix alone.
  EXPECT_EQ(supportFolder.deletingLastPathComponent().lastPathComponent().rfind("BundleDirectories-", 0), 0u);
  // "BundleDirectories-" takes 18 characters and the rest 36, so the folder name has 54.
  EXPECT_EQ(supportFolder.deletingLastPathComponent().lastPathComponent().size(), 18u + 36u);
}

}  // namespace
}  // namespace pelora
