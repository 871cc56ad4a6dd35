#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

// Starts the real executable on the offscreen platform and lets it quit by
// itself once its event loop has run.
TEST(ApplicationStart, StartsAndQuitsCleanlyOffscreen) {
  std::string command = std::string("QT_QPA_PLATFORM=offscreen PELORA_QUIT_AFTER_MS=200 '") + PELORA_APP_PATH +
                        "' >/dev/null 2>&1";
  int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}
