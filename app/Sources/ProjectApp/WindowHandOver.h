// The application ends when its last window closes, except while one window
// hands over to the next: the first run's window closes before the project
// or the projects window it leads to is shown, and the application must not
// end in between.
#pragma once

namespace pelora {

// Held while one window gives way to another. Released on the main queue,
// after the work that the holder queued there before (the opening of the
// next window); if by then no window shows, the application quits.
class WindowHandOver {
 public:
  WindowHandOver();
  ~WindowHandOver();
  WindowHandOver(const WindowHandOver&) = delete;
  WindowHandOver& operator=(const WindowHandOver&) = delete;
};

// Whether a hand-over is under way.
bool isWindowHandOverHeld();

// Whether a window the user can see (not a popup, tool tip or tool window)
// is shown.
bool hasShownWindow();

// Quits the application when no window shows and no hand-over is held;
// what the application runs on instead of Qt's own quit on the last window
// closed.
void quitIfNoWindowRemains();

// Whether the event loop has ended: the windows closing from then on are
// the quit's own, and `quitIfNoWindowRemains` has nothing left to do. Set
// anew by each application's start and quit.
void setQuitBegun(bool begun);

}  // namespace pelora
