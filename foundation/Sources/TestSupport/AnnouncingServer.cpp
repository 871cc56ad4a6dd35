/*
 * Forks a server that inherits the write end of a pipe, then reads its announcement from the other
 * end up to a newline, end of file or a quiet 10 s.
 */
#include "TestSupport/AnnouncingServer.h"

#include <csignal>
#include <cstdio>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pelora::testing {

AnnouncingServer::AnnouncingServer(std::vector<std::string> arguments) {
  // Made without close-on-exec, so the write end keeps its number through execv.
  int announcement[2];
  if (::pipe(announcement) != 0) return;
  for (auto& argument : arguments) {
    if (const auto at = argument.find("{fd}"); at != std::string::npos)
      argument.replace(at, 4, std::to_string(announcement[1]));
  }
  pid = ::fork();
  if (pid == 0) {
    ::close(announcement[0]);
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(announcement[1]);
  pollfd readable{announcement[0], POLLIN, 0};
  char c = 0;
  while (::poll(&readable, 1, 10000) == 1 && ::read(announcement[0], &c, 1) == 1 && c != '\n') announced += c;
  ::close(announcement[0]);
}

AnnouncingServer::~AnnouncingServer() {
  // With no child, `pid` is still -1, and kill(-1) would signal every process it may.
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
}

}  // namespace pelora::testing
