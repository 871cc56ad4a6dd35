/*
 * Counts the window hand-overs in progress and quits the application once no hand-over is held and
 * no ordinary window is shown. Creating a WindowHandOver raises the count; destroying it lowers
 * the count later, from the application's event queue, and then tests whether to quit.
 */
#include "ProjectApp/WindowHandOver.h"

#include <QApplication>
#include <QWidget>
#include <atomic>

#include "Logging/Logger.h"

namespace pelora {

namespace {
std::atomic<int> heldHandOvers{0};
std::atomic<bool> quitBegun{false};

const Logger& handOverLogger() {
  static const Logger instance("AppFeature");
  return instance;
}
}  // namespace

WindowHandOver::WindowHandOver() { ++heldHandOvers; }

WindowHandOver::~WindowHandOver() {
  // Without an application object there is no event queue to post to, so the count drops at once.
  if (!qApp) {
    --heldHandOvers;
    return;
  }
  // Queued behind whatever the holder queued on the main thread before.
  QMetaObject::invokeMethod(
      qApp,
      [] {
        // Lowered before the test, which would otherwise still see this hand-over and not quit.
        --heldHandOvers;
        quitIfNoWindowRemains();
      },
      Qt::QueuedConnection);
}

void setQuitBegun(bool begun) { quitBegun.store(begun); }

bool isWindowHandOverHeld() { return heldHandOvers.load() > 0; }

bool hasShownWindow() {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (!window->isWindow() || !window->isVisible() || window->testAttribute(Qt::WA_DontShowOnScreen)) continue;
    const Qt::WindowType type = window->windowType();
    // Such helper windows do not keep the application running.
    if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::Tool || type == Qt::Desktop ||
        type == Qt::SplashScreen)
      continue;
    return true;
  }
  return false;
}

void quitIfNoWindowRemains() {
  if (!qApp || quitBegun.load() || isWindowHandOverHeld() || hasShownWindow()) return;
  handOverLogger().info("The last window closed: quitting");
  QApplication::quit();
}

}  // namespace pelora
