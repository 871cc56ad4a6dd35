// A server a test starts that tells where it listens on a file descriptor
// (Xvfb's -displayfd, dbus-daemon's --print-address), so that it takes a free
// display or address of its own instead of a fixed one another test may hold.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace pelora::testing {

class AnnouncingServer {
 public:
  // Starts the program `arguments[0]` with `arguments`, each "{fd}" in them
  // standing for the descriptor it announces itself on, and waits up to 10 s
  // for its first line (without the newline) in `announced`; empty when it
  // said nothing. Its output goes to /dev/null. Stopped (SIGTERM, then
  // reaped) when this goes.
  explicit AnnouncingServer(std::vector<std::string> arguments);
  ~AnnouncingServer();
  AnnouncingServer(const AnnouncingServer&) = delete;
  AnnouncingServer& operator=(const AnnouncingServer&) = delete;

  pid_t pid = -1;
  std::string announced;
};

}  // namespace pelora::testing
