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
  // `CancellationError` when the current task is cancelled,
  // `std::invalid_argument` for an argument the runner cannot pass intact,
  // or `SystemRefusalError` when the system refused to start ExifTool for
  // longer than `exifToolStartRefusalBound`.
  // File paths passed here should be absolute, so none reads as an option.
  virtual std::string execute(const std::vector<std::string>& arguments) = 0;

  // A read of one file: runs `arguments`, then `absolutePath`, then "-json",
  // and answers what ExifTool printed, as `execute` does; a runner may ask
  // ExifTool for several such reads with the same arguments in one command
  // and answer each with its own file's part of the output (see
  // ExifToolStayOpen.h). Throws as `execute` does.
  virtual std::string executeRead(const std::vector<std::string>& arguments, const std::string& absolutePath) {
    std::vector<std::string> command = arguments;
    command.push_back(absolutePath);
    command.emplace_back("-json");
    return execute(command);
  }

  // The answers this runner keeps per file version (see ExifToolRequest.h);
  // none by default, so every read runs its own commands.
  virtual ExifToolAnswerCache* answerCache() { return nullptr; }

  // Whether `readAll` answers a read of a plain JPEG itself, as this
  // ExifTool would (ExifTool/PlainJPEG.h), rather than run its command; not
  // by default.
  virtual bool answersPlainJPEGsItself() const { return false; }
};

// The default limit on one command; a hung child is killed after it.
inline constexpr std::chrono::seconds defaultExifToolCommandTimeLimit{30};

// How long the runners wait out the system's refusal to start ExifTool (no
// process, thread or descriptor to spare for the moment, as under a limit on
// processes that the program's own work has reached) before a command fails
// with that refusal: starts are tried again after pauses that double from
// 50 ms to 2 s. Once a stretch of refusals has lasted this long, each command
// tries once until a start succeeds again.
inline constexpr std::chrono::minutes exifToolStartRefusalBound{2};

}  // namespace pelora
