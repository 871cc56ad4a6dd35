#include "ProjectApp/ClosingWrites.h"

#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <mutex>
#include <thread>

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
  // The edits that wait after a refusal, which are kept (and tried again)
  // while this entry holds them.
  std::function<std::vector<std::string>()> queuedEdits;
  std::function<void()> retryWaitingEdits;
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

TellUnwrittenEdits unwrittenEditsAlert(QWidget* window, std::chrono::milliseconds bound) {
  return [window = QPointer<QWidget>(window), bound](const std::string& title, const std::string& text) {
    QMessageBox box(QMessageBox::Warning, QString::fromStdString(title), QString::fromStdString(title),
                    QMessageBox::Ok, window);
    box.setInformativeText(QString::fromStdString(text));
    QTimer::singleShot(quitTimeLeft(bound), &box, [&box] { box.done(QMessageBox::Ok); });
    box.exec();
  };
}

bool awaitClosingWrites(const ClosingWrites& closing, std::chrono::milliseconds bound, QuitCause cause,
                        const TellUnwrittenEdits& tell) {
  const auto start = std::chrono::steady_clock::now();
  const auto noneQueued = [&] { return !closing.queuedEdits || closing.queuedEdits().empty(); };
  if (closing.writes.waitFor(std::chrono::milliseconds(0)) && noneQueued()) return true;
  if (closing.retryWaitingEdits) closing.retryWaitingEdits();
  bool written = closing.writes.waitFor(bound);
  // Edits refused for the moment are queued again after each try: they are
  // written once none is left.
  while (written && !noneQueued()) {
    const auto left = bound - std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    if (left <= std::chrono::milliseconds(0)) {
      written = false;
      break;
    }
    std::this_thread::sleep_for(std::min<std::chrono::milliseconds>(left, std::chrono::milliseconds(20)));
  }
  if (written) {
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
    stillWriting().push_back({closing.project, closing.writes, edits, closing.queuedEdits, closing.retryWaitingEdits});
    return false;
  }
  logger().error("Quitting before %s of \u201c%s\u201d could be written (waited %lld s)", edits.c_str(),
                 closing.project.c_str(), seconds(bound));
  std::string why;
  if (const auto waiting = closing.waitingEdits ? closing.waitingEdits() : std::nullopt)
    why = waiting->reason == WriteRefusal::noRoom ? " The disk holding it is full."
                                                  : " Another program is using its database.";
  // Each further try would hold the writer for the database's busy wait,
  // and the quit's own last writes behind it; the edits left end now, so
  // that nothing waiting on them outlives the quit.
  if (closing.stopTryingWaitingEdits) closing.stopTryingWaitingEdits();
  if (cause == QuitCause::command && tell) {
    tell("Couldn\u2019t Save All Changes",
         "Pelora could not finish writing " + edits + " to \u201c" + closing.project + "\u201d before quitting." +
             why + " " + (names.size() == 1 ? "It" : "They") + " may be missing when the project opens again.");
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
    if (entry.retryWaitingEdits) entry.retryWaitingEdits();
    bool written = entry.writes.waitFor(left);
    while (written && entry.queuedEdits && !entry.queuedEdits().empty()) {
      if (std::chrono::steady_clock::now() >= deadline) {
        written = false;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (written) continue;
    allRan = false;
    logger().error("Quitting before %s of \u201c%s\u201d could be written", entry.edits.c_str(), entry.project.c_str());
  }
  return allRan;
}

}  // namespace pelora
