#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "TestSupport/TestSupport.h"

namespace {

// Runs the executable with its data and configuration folders inside
// `home`; answers its exit status and standard output.
std::pair<int, std::string> runApplication(const std::filesystem::path& home) {
  std::string command = "HOME='" + home.string() + "' XDG_DATA_HOME='" + (home / "data").string() +
                        "' XDG_CONFIG_HOME='" +
                        (home / "config").string() + "' QT_QPA_PLATFORM=offscreen PELORA_QUIT_AFTER_MS=200 '" +
                        PELORA_APP_PATH + "' 2>/dev/null";
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return {-1, output};
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
  return {pclose(pipe), output};
}

// Starts the real executable on the offscreen platform and lets it quit by
// itself once its event loop has run; the settings database is made in the
// user's data folder on the way, with the default projects folder in the
// Pictures folder and the one-time preference markers, and found there the
// second time.
TEST(ApplicationStart, StartsAndQuitsCleanlyOffscreenWithItsSettingsDatabase) {
  pelora::testing::TemporaryDirectory home;
  auto settings = home.path() / "data" / "Pelora" / "Settings.sqlite";
  for (int run = 0; run < 2; ++run) {
    auto [status, output] = runApplication(home.path());
    ASSERT_TRUE(WIFEXITED(status)) << run;
    EXPECT_EQ(WEXITSTATUS(status), 0) << run;
    EXPECT_NE(output.find("open \"" + settings.string() + "\"\n"), std::string::npos) << output;
    EXPECT_TRUE(std::filesystem::exists(settings));
    EXPECT_TRUE(std::filesystem::is_directory(home.path() / "Pictures" / "Pelora Dev"));
    std::ifstream preferencesFile(home.path() / "config" / "Pelora" / "preferences.json");
    std::string preferences((std::istreambuf_iterator<char>(preferencesFile)), std::istreambuf_iterator<char>());
    EXPECT_NE(preferences.find("numberRowModeSet"), std::string::npos) << preferences;
    EXPECT_NE(preferences.find("toggleLookOnRepeatSet"), std::string::npos) << preferences;
  }
}

TEST(ApplicationStart, EndsWhenTheSettingsDatabaseCannotBeOpened) {
  pelora::testing::TemporaryDirectory home;
  auto support = home.path() / "data" / "Pelora";
  std::filesystem::create_directories(support);
  std::FILE* garbage = std::fopen((support / "Settings.sqlite").c_str(), "w");
  ASSERT_NE(garbage, nullptr);
  std::fputs("this is not a database, but it is long enough to look like a header of one....", garbage);
  std::fclose(garbage);
  auto [status, output] = runApplication(home.path());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), 0);
}

}  // namespace
