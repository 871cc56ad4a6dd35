// Files made by Debian's own tools.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "ImageFileFixtures/ImageFileFixtures.h"

extern char** environ;

namespace pelora::testing {

std::optional<std::string> runTool(const std::string& tool, const std::vector<std::string>& arguments,
                                   const ToolStreams& streams) {
  if (::access(tool.c_str(), X_OK) != 0) return tool + " is not installed";
  std::vector<char*> argv{const_cast<char*>(tool.c_str())};
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const bool logged = !streams.log.empty(), output = !streams.output.empty();
  const char* log = logged ? streams.log.c_str() : "/dev/null";
  constexpr int kAppended = O_WRONLY | O_CREAT | O_APPEND;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, output ? streams.output.c_str() : log,
                                   output ? O_WRONLY | O_CREAT | O_TRUNC : kAppended, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, log, kAppended, 0644);
  pid_t pid = -1;
  const int started = ::posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return tool + " could not be started: " + std::strerror(started);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return tool + " could not be waited for: " + std::strerror(errno);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::string command = tool;
    for (const auto& argument : arguments) command += " " + argument;
    return command + (WIFEXITED(status) ? " failed (exit status " + std::to_string(WEXITSTATUS(status)) + ")"
                                        : " was ended by signal " + std::to_string(WTERMSIG(status)));
  }
  return std::nullopt;
}

}  // namespace pelora::testing
