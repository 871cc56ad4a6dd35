// Small Perl scripts standing in for ExifTool, in a temporary folder.
#pragma once

#include <sys/stat.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "Clocks/Clock.h"
#include "Concurrency/Task.h"
#include "ExifTool/ExifToolBackend.h"
#include "ExifToolScript/ExifToolScript.h"
#include "TestSupport/TestSupport.h"

namespace pelora::testing {

class FakeExifTool {
 public:
  // `body` is Perl; `$dir` holds the folder of the script.
  explicit FakeExifTool(const std::string& body) {
    std::ofstream(folder.path() / "exiftool") << "use strict; my $dir = '" << folder.path().string() << "';\n"
                                               << body << "\n";
    ::mkfifo((folder.path() / "started").c_str(), 0600);
  }

  ExifToolScript script() const { return ExifToolScript(folder.path().string()); }
  std::filesystem::path file(const std::string& name) const { return folder.path() / name; }

  // Blocks until the script has opened the fifo "started" for writing
  // (`open(my $f, '>', "$dir/started")`), and answers the read end. Reading
  // it to its end then waits until every process holding it has gone.
  int waitUntilStarted() const { return ::open(file("started").c_str(), O_RDONLY | O_CLOEXEC); }
  // The same, then reads the byte the script wrote and closes the fifo.
  bool waitUntilStartedAndRead() const {
    const int started = waitUntilStarted();
    char byte;
    const bool read = ::read(started, &byte, 1) == 1;
    ::close(started);
    return read;
  }

  // How many lines the script appended to "runs".
  int runs() const {
    std::ifstream in(file("runs"));
    int count = 0;
    for (std::string line; std::getline(in, line);) ++count;
    return count;
  }

 private:
  TemporaryDirectory folder;
};

// Answers canned outputs in turn and records every command.
struct ScriptedBackend : ExifToolBackend {
  std::vector<std::string> outputs;
  std::vector<std::vector<std::string>> commands;
  std::string execute(const std::vector<std::string>& arguments) override {
    commands.push_back(arguments);
    return outputs.at(commands.size() - 1);
  }
};

// Waits until a thread sleeps on `clock` (true), or until `command` has ended
// or a minute has passed (false), so that a missing pause fails a test
// instead of hanging it.
inline bool awaitSleeper(const TestClock& clock, const Task<std::string>& command) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (clock.sleeperCount() == 0) {
    if (command.isFinished() || std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace pelora::testing
