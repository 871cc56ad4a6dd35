// Where the keyboard focus goes, for the log: a project window follows it
// while it is on screen, so that a log shows which widget took the keys.
// Registered as `firstResponderClient`; the test value logs nothing.
#pragma once

#include <functional>
#include <stop_token>
#include <string_view>

#include "Dependencies/Dependencies.h"

namespace pelora {

struct FirstResponderClient {
  // Logs "focus firstResponder: <class> "<object name>"" (info, category
  // "ProjectFeature") after each focus change within the window that is
  // active when it starts (or, when none is, the first window to take the
  // focus), until `stop` is requested; nothing is logged once that window is
  // gone. Call it from a task, not from the GUI thread: it waits there for
  // `stop` (a wait the task pool is told of).
  std::function<void(std::stop_token)> logFocusChanges = [](std::stop_token) {};

  static constexpr std::string_view dependencyName = "firstResponderClient";
  static FirstResponderClient liveValue();
  static FirstResponderClient testValue() { return {}; }
};

}  // namespace pelora
