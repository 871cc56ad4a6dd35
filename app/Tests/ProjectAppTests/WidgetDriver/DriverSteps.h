// The test's side of the widget driver (WidgetDriverPlugin.cpp): the steps
// written for it, the environment that loads it into the real executable,
// the go-ahead its `await` steps wait for, what it logged, a run of the
// executable with it, and the project the run left on disk.
#pragma once

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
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

// One run of the executable with the driver.
struct AppRun {
  int status = -1;
  std::vector<std::string> steps;  // the driver's log
  std::string output;              // the application's own log
  bool exited() const { return WIFEXITED(status); }
  int exitCode() const { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }
  bool finished() const { return driverFinished(steps); }
};

// Runs the executable `application` on the Qt platform `platform` (the
// offscreen one unless told otherwise; "xcb" with a DISPLAY in
// `environment`) with its folders inside `home`, the driver from `plugins`
// working through `steps`; `environment` (entries "NAME='value'") comes
// first. Killed after 150 s.
inline AppRun runWithDriver(const std::filesystem::path& application, const std::filesystem::path& plugins,
                            const std::filesystem::path& home, const std::vector<std::string>& steps,
                            const std::string& arguments = "", const std::string& environment = "",
                            const std::string& platform = "offscreen") {
  namespace fs = std::filesystem;
  fs::create_directories(home / "run");
  fs::permissions(home / "run", fs::perms::owner_all);
  const fs::path stepsFile = home / "driver-steps.txt";
  writeDriverSteps(stepsFile, steps);
  const fs::path output = home / "application-output.txt";
  std::string command = "env " + environment;
  for (const auto& entry : driverEnvironment(plugins, stepsFile)) command += " '" + entry + "'";
  command += " HOME='" + home.string() + "' XDG_DATA_HOME='" + (home / "data").string() + "' XDG_CONFIG_HOME='" +
             (home / "config").string() + "' XDG_STATE_HOME='" + (home / "state").string() + "' XDG_CACHE_HOME='" +
             (home / "cache").string() + "' XDG_RUNTIME_DIR='" + (home / "run").string() +
             "' QT_QPA_PLATFORM='" + platform + "' timeout -s KILL 150 '" + application.string() + "' " + arguments + " >'" +
             output.string() + "' 2>&1";
  AppRun run;
  run.status = std::system(command.c_str());
  run.steps = driverLog(stepsFile);
  std::ifstream log(output);
  run.output.assign(std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>());
  return run;
}

// The run for a failure's message: its status, the driver's log and the
// end of the application's own.
inline std::string describe(const AppRun& run) {
  std::string text = "exit status " + std::to_string(run.exitCode()) + "; driver:";
  for (const auto& step : run.steps) text += "\n  " + step;
  const std::size_t keep = 6000;
  text += "\napplication log (end):\n" +
          (run.output.size() > keep ? run.output.substr(run.output.size() - keep) : run.output);
  return text;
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
