// Loggers while the process ends.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "Logging/Logger.h"

namespace pelora {
namespace {

std::atomic<int> linesLogged{0};

// A name longer than a string keeps inside itself: held elsewhere, it would
// be freed with its logger.
const Logger& longNamedLogger() {
  static const Logger instance("ProjectConfigurationsObserver");
  return instance;
}

// Runs after the statics made later than its registration are torn down:
// lets the logging thread log a few more lines there.
void letTheThreadLogAfterTheStatics() {
  const int before = linesLogged.load();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (linesLogged.load() < before + 5 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
}

bool everyLineIsWhole(const std::string& output) {
  static const std::regex line(R"(\d\d:\d\d:\d\d\.\d{3} \[PhotoEditor:ProjectConfigurationsObserver\] info: tick)");
  std::istringstream lines(output);
  int count = 0;
  for (std::string text; std::getline(lines, text); ++count)
    if (!std::regex_match(text, line)) return false;
  return count > 0;
}

// A thread logs through a static logger while `exit` tears the statics down
// (as when the toolkit ends the process from the event loop): every line it
// logs, before and after, names its logger as it was made.
TEST(LoggerDeathTest, AThreadLoggingWhileTheProcessExitsPrintsWholeLines) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::atexit(letTheThreadLogAfterTheStatics);
        longNamedLogger();
        std::thread([] {
          for (;;) {
            longNamedLogger().info("tick");
            ++linesLogged;
          }
        }).detach();
        while (linesLogged.load() < 5) std::this_thread::yield();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), ::testing::Truly(everyLineIsWhole));
}

}  // namespace
}  // namespace pelora
