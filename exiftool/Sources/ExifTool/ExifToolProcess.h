// The one-shot runner: a new ExifTool process for every command. It keeps
// nothing between commands and needs no shutdown; many commands may run at
// once, each with its own process.
//
// A run that prints nothing (or bytes that are not UTF-8) with status 0 is
// tried again, up to three runs in all. A run outliving the time limit (on the
// `continuousClock` dependency, as taken when the runner is made) is killed
// and fails with `ExifToolError::timedOut`; cancelling the calling task kills
// the child and fails with `CancellationError`.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "ExifTool/ExifToolBackend.h"
#include "ExifToolScript/ExifToolScript.h"

namespace pelora {

class Clock;

class ExifToolProcess final : public ExifToolBackend {
 public:
  explicit ExifToolProcess(ExifToolScript script = ExifToolScript(),
                           std::chrono::nanoseconds timeLimit = defaultExifToolCommandTimeLimit);

  const ExifToolScript& script() const { return script_; }

  std::string execute(const std::vector<std::string>& arguments) override;

 private:
  std::string runOnce(const std::vector<std::string>& arguments) const;

  ExifToolScript script_;
  std::chrono::nanoseconds timeLimit_;
  std::shared_ptr<Clock> clock_;
};

// The interpreter that runs the script.
inline constexpr const char* perlExecutable = "/usr/bin/perl";

// The arguments joined by single spaces, for logs.
std::string joinedArguments(const std::vector<std::string>& arguments);

}  // namespace pelora
