// The test's side of the widget driver (WidgetDriverPlugin.cpp): the steps
// written for it, the environment that loads it into the real executable,
// the go-ahead its `await` steps wait for, what it logged, and the project
// the run left on disk.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace pelora::journey {

// The environment entries that load the driver from `plugins` (the folder
// holding generic/) with the steps in `stepsFile`.
inline std::vector<std::string> driverEnvironment(const std::filesystem::path& plugins,
                                                  const std::filesystem::path& stepsFile) {
  return {"QT_PLUGIN_PATH=" + plugins.string(), "QT_QPA_GENERIC_PLUGINS=peloradriver:" + stepsFile.string()};
}

inline void writeDriverSteps(const std::filesystem::path& stepsFile, const std::vector<std::string>& steps) {
  std::ofstream file(stepsFile);
  for (const auto& step : steps) file << step << "\n";
}

// Lets the driver go on past its step `await <name>`.
inline void releaseDriver(const std::filesystem::path& stepsFile, const std::string& name) {
  std::ofstream(stepsFile.string() + "." + name);
}

// The driver's log: "done <step>" for each step done, then "finished", or
// "failed <step>" for the step that timed out.
inline std::vector<std::string> driverLog(const std::filesystem::path& stepsFile) {
  std::vector<std::string> lines;
  std::ifstream log(stepsFile.string() + ".log");
  for (std::string line; std::getline(log, line);) lines.push_back(line);
  return lines;
}

inline bool driverFinished(const std::vector<std::string>& log) {
  return std::find(log.begin(), log.end(), "finished") != log.end();
}

// The project databases below `home`.
inline std::vector<std::filesystem::path> projectDatabases(const std::filesystem::path& home) {
  std::vector<std::filesystem::path> found;
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(home, error);
       it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (error) break;
    if (it->path().filename() == "Project.sqlite") found.push_back(it->path());
  }
  return found;
}

}  // namespace pelora::journey
