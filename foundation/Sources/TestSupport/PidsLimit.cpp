/*
 * Confines the test process in a control group by plain reads and writes of files under the v1
 * pids hierarchy. `hold` checks, makes the group's directory, sets the limit and only then moves
 * the process in; the destructor lifts the limit, moves the process back and removes the
 * directory. The object keeps just two paths: limit, task count and refusals live in the kernel
 * and are read anew at each call. Group names start with the parent's process id, by which a
 * parent finds what its children left.
 */
#include "TestSupport/PidsLimit.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "TestSupport/TestSupport.h"

namespace pelora::testing {

namespace {

namespace fs = std::filesystem;

const fs::path kPidsRoot = "/sys/fs/cgroup/pids";

std::string readLine(const fs::path& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

bool writeText(const fs::path& path, const std::string& text) {
  std::ofstream out(path);
  out << text;
  out.flush();
  return static_cast<bool>(out);
}

// The process's own group in the pids hierarchy ("" when none).
std::string ownGroup() {
  std::ifstream in("/proc/self/cgroup");
  for (std::string line; std::getline(in, line);) {
    // hierarchy-ID:controllers:path
    const auto first = line.find(':');
    // Without a first colon `first + 1` wraps to 0, so this search is still defined; the check
    // below then drops the line.
    const auto second = line.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos) continue;
    // From "4:pids:/user/a" the controllers are "pids" and the answer is "/user/a". Controllers
    // that share a hierarchy stand in one field, separated by commas.
    std::stringstream controllers(line.substr(first + 1, second - first - 1));
    for (std::string controller; std::getline(controllers, controller, ',');)
      if (controller == "pids") return line.substr(second + 1);
  }
  return "";
}

// The closing dash keeps parent 12 from matching the groups made under parent 123.
std::string groupPrefix(pid_t parent) { return "pelora-test-" + std::to_string(parent) + "-"; }

}  // namespace

bool PidsLimit::available(std::string& whyNot) {
  if (!fs::exists(kPidsRoot / "cgroup.procs")) {
    whyNot = "this machine has no cgroup v1 pids hierarchy at " + kPidsRoot.string();
    return false;
  }
  // Joining an absolute path would replace the root, so "/user/a" is first made "user/a". With no
  // group of its own the process counts as sitting at the root of the hierarchy.
  const fs::path parent = kPidsRoot / fs::path(ownGroup()).relative_path();
  if (::access(parent.c_str(), W_OK) != 0) {
    whyNot = "no pids cgroup can be made in " + parent.string() + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

std::unique_ptr<PidsLimit> PidsLimit::hold(int headroom, std::string& whyNot) {
  if (!available(whyNot)) return nullptr;
  const std::string own = ownGroup();
  const fs::path parent = kPidsRoot / fs::path(own).relative_path();
  const fs::path group = parent / (groupPrefix(::getppid()) + std::to_string(::getpid()));
  std::error_code error;
  // `create_directory` answers false without an error when the directory is already there, so a
  // leftover group of the same name is used again.
  if (!fs::create_directory(group, error) && error) {
    whyNot = "a pids cgroup cannot be made at " + group.string() + ": " + error.message();
    return nullptr;
  }
  auto limit = std::make_unique<PidsLimit>(parent.string(), group.string());
  // The limit first, then the move: the process holds what it holds.
  limit->limit(headroom);
  if (!writeText(group / "cgroup.procs", std::to_string(::getpid()))) {
    whyNot = std::string("the process cannot be moved into ") + group.string() + ": " + std::strerror(errno);
    return nullptr;  // the destructor removes the group
  }
  return limit;
}

PidsLimit::PidsLimit(std::string parent, std::string group) : parent_(std::move(parent)), group_(std::move(group)) {}

PidsLimit::~PidsLimit() {
  lift();
  writeText(fs::path(parent_) / "cgroup.procs", std::to_string(::getpid()));
  // The group empties as the process's tasks have moved; a thread that was
  // starting as they moved may take a moment to follow them.
  for (int attempt = 0; attempt < 200 && ::rmdir(group_.c_str()) != 0 && errno == EBUSY; ++attempt) {
    // Writing the process id again moves the threads that are still in the group. With 5 ms a
    // turn, the 200 attempts bound the wait at about a second.
    writeText(fs::path(parent_) / "cgroup.procs", std::to_string(::getpid()));
    ::usleep(5000);
  }
}

void PidsLimit::lift() { writeText(fs::path(group_) / "pids.max", "max"); }

void PidsLimit::limit(int headroom) {
  // Before the move the group holds nothing yet: the process's threads count.
  const std::string current = readLine(fs::path(group_) / "pids.current");
  int held = current.empty() ? 0 : std::stoi(current);
  if (held == 0) held = static_cast<int>(processThreadCount());
  // With 12 tasks held and a headroom of 2 the limit is 14; a negative headroom cannot bring it
  // below 1.
  writeText(fs::path(group_) / "pids.max", std::to_string(std::max(1, held + headroom)));
}

int PidsLimit::tasks() const {
  const std::string current = readLine(fs::path(group_) / "pids.current");
  return current.empty() ? 0 : std::stoi(current);
}

int PidsLimit::refusals() const {
  // "max <count>" where the kernel offers it.
  std::ifstream in(fs::path(group_) / "pids.events");
  std::string name;
  int count = 0;
  while (in >> name >> count)
    if (name == "max") return count;
  return 0;
}

void PidsLimit::removeGroupsOfChildren() {
  const fs::path parent = kPidsRoot / fs::path(ownGroup()).relative_path();
  const std::string prefix = groupPrefix(::getpid());
  std::error_code error;
  for (auto it = fs::directory_iterator(parent, error); !error && it != fs::directory_iterator(); it.increment(error)) {
    // `rmdir` refuses a group that still holds tasks, so a child that is still running keeps its
    // group.
    if (it->path().filename().string().starts_with(prefix)) ::rmdir(it->path().c_str());
  }
}

}  // namespace pelora::testing
