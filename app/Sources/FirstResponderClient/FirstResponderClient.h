// Where the keyboard focus of the application goes, told as a short
// description of the widget that takes it. A project window logs these to
// trace focus problems; it shows nothing. Registered as
// `firstResponderClient`.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "Concurrency/AsyncStream.h"
#include "Dependencies/Dependencies.h"

namespace pelora {

struct FirstResponderClient {
  // Each later move of the focus while one of the application's windows is
  // active: the class name of the widget that took it, then its object name
  // when it has one ("none" when the focus left every widget). Nothing for
  // the focus held at the start. Ends when the consumer ends it.
  std::function<AsyncStream<std::string>()> focusChanges = [] { return AsyncStream<std::string>::finished(); };

  static constexpr std::string_view dependencyName = "firstResponderClient";
  static FirstResponderClient liveValue();
  // Tells of nothing.
  static FirstResponderClient testValue() { return {}; }
};

}  // namespace pelora
