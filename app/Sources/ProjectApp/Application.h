// The whole application as one call, declared apart from the delegate so
// that the executable's entry point compiles none of the features.
#pragma once

#include <functional>

namespace pelora {

class AppDelegate;

// The whole application: single-instance hand-off, launch, event loop.
// Answers the process's exit status. `launched`, when given, runs on the
// event loop's first turn after the launch (tests drive the application
// from there and quit it).
int runPeloraApplication(int argc, char** argv, std::function<void(AppDelegate&)> launched = {});

}  // namespace pelora
