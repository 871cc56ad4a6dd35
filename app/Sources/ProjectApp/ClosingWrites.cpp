#include "ProjectApp/ClosingWrites.h"

#include <algorithm>
#include <mutex>

#include "Logging/Logger.h"

namespace pelora {

namespace {

const Logger& logger() {
  static const Logger instance("AppFeature");
  return instance;
}

// Writes of closed projects that were still running when their window
// closed, for the way out: their queues held without their databases.
struct StillWriting {
  std::string project;
  QueuedWrites writes;
  std::string edits;
};

std::mutex& stillWritingMutex() {
  static std::mutex mutex;
  return mutex;
}

std::vector<StillWriting>& stillWriting() {
  static std::vector<StillWriting> list;
  return list;
}

long long seconds(std::chrono::milliseconds bound) {
  return static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(bound).count());
}

}  // namespace

std::string unwrittenEditsText(const std::vector<std::string>& names) {
  if (names.empty()) return "the last edits";
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
    text += "\u201c" + names[i] + "\u201d";
  }
  return text;
}

std::chrono::milliseconds closingWaitLeft(std::chrono::milliseconds bound, std::chrono::steady_clock::time_point now) {
  if (quitCause() == QuitCause::none) return bound;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(quitTakenUp() + bound - now);
  return std::clamp(left, std::chrono::milliseconds(0), bound);
}

bool awaitClosingWrites(const ClosingWrites& closing, std::chrono::milliseconds bound, QuitCause cause,
                        const TellUnwrittenEdits& tell) {
  const auto start = std::chrono::steady_clock::now();
  if (closing.writes.waitFor(std::chrono::milliseconds(0))) return true;
  if (closing.writes.waitFor(bound)) {
    const std::chrono::duration<double> waited = std::chrono::steady_clock::now() - start;
    logger().info("The close of \u201c%s\u201d waited %.2f s for its last writes", closing.project.c_str(),
                  waited.count());
    return true;
  }
  const std::vector<std::string> names = closing.queuedEdits ? closing.queuedEdits() : std::vector<std::string>{};
  const std::string edits = unwrittenEditsText(names);
  if (cause == QuitCause::none) {
    // The window goes, the application stays: the writer goes on with them,
    // and the way out waits for them should the application quit first.
    logger().notice("\u201c%s\u201d closed before %s could be written (waited %lld s); its writer goes on",
                    closing.project.c_str(), edits.c_str(), seconds(bound));
    std::lock_guard lock(stillWritingMutex());
    stillWriting().push_back({closing.project, closing.writes, edits});
    return false;
  }
  logger().error("Quitting before %s of \u201c%s\u201d could be written (waited %lld s)", edits.c_str(),
                 closing.project.c_str(), seconds(bound));
  if (cause == QuitCause::command && tell) {
    tell("Couldn\u2019t Save All Changes",
         "Pelora could not finish writing " + edits + " to \u201c" + closing.project +
             "\u201d before quitting. " + (names.size() == 1 ? "It" : "They") +
             " may be missing when the project opens again.");
  }
  return false;
}

bool awaitWritesOfClosedProjects(std::chrono::milliseconds bound) {
  std::vector<StillWriting> list;
  {
    std::lock_guard lock(stillWritingMutex());
    list.swap(stillWriting());
  }
  const auto deadline = std::chrono::steady_clock::now() + bound;
  bool allRan = true;
  for (const auto& entry : list) {
    const auto left = std::max(std::chrono::milliseconds(0), std::chrono::duration_cast<std::chrono::milliseconds>(
                                                                  deadline - std::chrono::steady_clock::now()));
    if (entry.writes.waitFor(left)) continue;
    allRan = false;
    logger().error("Quitting before %s of \u201c%s\u201d could be written", entry.edits.c_str(), entry.project.c_str());
  }
  return allRan;
}

}  // namespace pelora
