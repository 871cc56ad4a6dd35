/*
 * Checks how the per-application support and caches folders are derived from two base folders and
 * the application's name. A sandboxed application gets the bases unchanged; any other gets a
 * subfolder of each, named by its info entry or else its identifier, and having neither ends the
 * program. The value used in tests is a pair of sibling folders that stays the same for the whole
 * process.
 */
#include "ApplicationDirectories/ApplicationDirectories.h"

#include <gtest/gtest.h>

namespace pelora {
namespace {

const URL support = URL::fileURL("/home/jo/.local/share", true);
const URL caches = URL::fileURL("/home/jo/.cache", true);

TEST(ApplicationDirectories, ASandboxKeepsTheFoldersAsTheyAre) {
  // A name is given on purpose, to show that it is ignored in a sandbox.
  ApplicationResources application{"co.example.App", {{"ApplicationDirectoryName", "Named"}}};
  auto directories = ApplicationDirectories::live(true, application, support, caches);
  EXPECT_EQ(directories.applicationSupportDirectory(), support);
  EXPECT_EQ(directories.cachesDirectory(), caches);
}

TEST(ApplicationDirectories, TheFolderNameComesFromTheApplication) {
  struct Case {
    ApplicationResources application;
    const char* expectedSupport;
    const char* expectedCaches;
  };
  // The info entry wins over the identifier, the identifier serves when the entry is absent, and
  // the entry is enough without an identifier. The space in "My App" appears as %20 because the
  // comparison is on the URL text, which also ends in a slash as a folder does.
  const Case cases[] = {
      {{"co.example.App", {{"ApplicationDirectoryName", "My App"}}}, "file:///home/jo/.local/share/My%20App/",
       "file:///home/jo/.cache/My%20App/"},
      {{"co.example.App", {}}, "file:///home/jo/.local/share/co.example.App/", "file:///home/jo/.cache/co.example.App/"},
      {{std::nullopt, {{"ApplicationDirectoryName", "Named"}}}, "file:///home/jo/.local/share/Named/",
       "file:///home/jo/.cache/Named/"},
  };
  for (const auto& c : cases) {
    auto directories = ApplicationDirectories::live(false, c.application, support, caches);
    EXPECT_EQ(directories.applicationSupportDirectory().absoluteString(), c.expectedSupport);
    EXPECT_EQ(directories.cachesDirectory().absoluteString(), c.expectedCaches);
  }
  // Reads the test program's own resources, not a value built here.
  EXPECT_EQ(ApplicationResources::application().infoString("ApplicationDirectoryName"), "Pelora");
}

TEST(ApplicationDirectoriesDeathTest, AnApplicationWithoutANameStopsTheProgram) {
  // The statement runs in a child process, so the abort does not end the test run; the text is
  // matched against that process's error output.
  EXPECT_DEATH(ApplicationDirectories::live(false, ApplicationResources{}, support, caches),
               "cannot namespace per-app directories");
}

TEST(ApplicationDirectories, TheTestValueIsOneFreshPairPerProcess) {
  auto first = ApplicationDirectories::testValue();
  auto second = ApplicationDirectories::testValue();
  EXPECT_EQ(first.applicationSupportDirectory(), second.applicationSupportDirectory());
  EXPECT_EQ(first.cachesDirectory(), second.cachesDirectory());
  URL supportFolder = first.applicationSupportDirectory();
  EXPECT_EQ(supportFolder.lastPathComponent(), "Application Support");
  EXPECT_EQ(first.cachesDirectory().lastPathComponent(), "Caches");
  EXPECT_EQ(supportFolder.deletingLastPathComponent(), first.cachesDirectory().deletingLastPathComponent());
  // Searching backwards from position 0 can only match at the start, so this is a prefix check.
  EXPECT_EQ(supportFolder.deletingLastPathComponent().lastPathComponent().rfind("ApplicationDirectories-", 0), 0u);
  // The prefix "ApplicationDirectories-" has 23 characters and 36 more follow, 59 in all.
  EXPECT_EQ(supportFolder.deletingLastPathComponent().lastPathComponent().size(), 23u + 36u);
}

}  // namespace
}  // namespace pelora
