// The interface of an ExifTool runner.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace pelora {

class ExifToolAnswerCache;

class ExifToolBackend {
 public:
  virtual ~ExifToolBackend() = default;

  // Runs one ExifTool command with `arguments` (the interpreter and the
  // script are the runner's business) and answers what ExifTool printed on
  // standard output. Blocks the calling thread; throws `ExifToolError`,
  // `CancellationError` when the current task is cancelled, or
  // `std::invalid_argument` for an argument the runner cannot pass intact.
  // File paths passed here should be absolute, so none reads as an option.
  virtual std::string execute(const std::vector<std::string>& arguments) = 0;

  // The answers this runner keeps per file version (see ExifToolRequest.h);
  // none by default, so every read runs its own commands.
  virtual ExifToolAnswerCache* answerCache() { return nullptr; }
};

// The default limit on one command; a hung child is killed after it.
inline constexpr std::chrono::seconds defaultExifToolCommandTimeLimit{30};

}  // namespace pelora
