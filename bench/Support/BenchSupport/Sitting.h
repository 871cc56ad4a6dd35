// A benchmark's sitting in a child process of its own (a process holds one
// application): the child's environment, its start, and the figures it
// prints kept apart from the application's log.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace pelora::bench {

// This process's environment with each `NAME=value` of `set` in place of any
// entry of that name.
inline std::vector<std::string> environmentWith(const std::vector<std::string>& set) {
  std::vector<std::string> variables;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    bool replaced = false;
    for (const auto& value : set)
      replaced = replaced || entry.compare(0, value.find('=') + 1, value, 0, value.find('=') + 1) == 0;
    if (!replaced) variables.push_back(entry);
  }
  variables.insert(variables.end(), set.begin(), set.end());
  return variables;
}

// Starts this program (`self`) again with `environment`; answers its pid, or
// -1 when it could not be started.
inline pid_t spawnSelf(const char* self, std::vector<std::string> environment) {
  std::vector<char*> env;
  for (auto& v : environment) env.push_back(v.data());
  env.push_back(nullptr);
  char* argv[] = {const_cast<char*>(self), nullptr};
  pid_t pid = 0;
  return posix_spawn(&pid, self, nullptr, nullptr, argv, env.data()) == 0 ? pid : -1;
}

// In the child: the figures go to the standard output as it was, answered as
// a stream; the application's log (on both standard streams) is kept out of
// them unless `logVariable` is set.
inline FILE* figuresApartFromTheLog(const char* logVariable) {
  std::fflush(stdout);
  const int figures = dup(STDOUT_FILENO);
  if (!std::getenv(logVariable)) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    close(null);
  }
  return fdopen(figures, "w");
}

}  // namespace pelora::bench
