// The failures of ExifTool runs and of the operations built on them.
#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

namespace pelora {

class ExifToolError : public std::exception {
 public:
  enum class Case {
    exited,                     // status, standardError: a normal exit with a status other than 0
    unhandledException,         // status (the signal), standardError: ended by a signal
    writeFailed,                // output: a metadata write reported no updated file
    standardOutputIsEmpty,      // status 0 with empty or non-UTF-8 output
    jsonOutputExpectedOneDict,  // the JSON list did not hold exactly one object
    processNotRunning,          // the stay-open process is gone or its output ended early
    processDiedTwice,           // the stay-open process died during the command, and so did its replacement
    timedOut,                   // the command outlived the runner's time limit; the child was killed
  };

  static ExifToolError exited(std::int32_t status, std::optional<std::string> standardError) {
    return ExifToolError(Case::exited, status, std::move(standardError), {});
  }
  static ExifToolError unhandledException(std::int32_t status, std::optional<std::string> standardError) {
    return ExifToolError(Case::unhandledException, status, std::move(standardError), {});
  }
  static ExifToolError writeFailed(std::string output) {
    return ExifToolError(Case::writeFailed, 0, std::nullopt, std::move(output));
  }
  static ExifToolError standardOutputIsEmpty() { return ExifToolError(Case::standardOutputIsEmpty); }
  static ExifToolError jsonOutputExpectedOneDict() { return ExifToolError(Case::jsonOutputExpectedOneDict); }
  static ExifToolError processNotRunning() { return ExifToolError(Case::processNotRunning); }
  static ExifToolError processDiedTwice() { return ExifToolError(Case::processDiedTwice); }
  static ExifToolError timedOut() { return ExifToolError(Case::timedOut); }

  Case errorCase() const { return case_; }
  std::int32_t status() const { return status_; }
  const std::optional<std::string>& standardError() const { return standardError_; }
  const std::string& output() const { return output_; }

  // The case and its payload, for logs: `exited(1, "no such file")`. But
  // `processDiedTwice`, which ends the reading of a file for good and is the
  // reason that file is reported unreadable, reads as a sentence.
  const char* what() const noexcept override { return description_.c_str(); }

  friend bool operator==(const ExifToolError& a, const ExifToolError& b) {
    return a.case_ == b.case_ && a.status_ == b.status_ && a.standardError_ == b.standardError_ &&
           a.output_ == b.output_;
  }

 private:
  explicit ExifToolError(Case errorCase, std::int32_t status = 0, std::optional<std::string> standardError = {},
                         std::string output = {});

  Case case_;
  std::int32_t status_;
  std::optional<std::string> standardError_;
  std::string output_;
  std::string description_;
};

// Whether a command that failed with `error` is worth asking again, as try
// `attempt` of `attempts`: one that outlived the runner's time limit says
// nothing about the file (on a machine this busy ExifTool was given no time;
// the runner has killed that process and starts a new one with the next
// command). Any other failure, and the last try, stand.
inline bool isWorthAskingAgain(const ExifToolError& error, int attempt, int attempts) {
  return error.errorCase() == ExifToolError::Case::timedOut && attempt < attempts;
}

}  // namespace pelora
