/*
 * Builds the text of an ExifTool failure once, when the error is made, from its case and payload.
 */
#include "ExifTool/ExifToolError.h"

namespace pelora {

namespace {

// Keeps missing text (nil) apart from empty text, which shows as a pair of quotes.
std::string quotedOrNil(const std::optional<std::string>& text) { return text ? "\"" + *text + "\"" : "nil"; }

}  // namespace

ExifToolError::ExifToolError(Case errorCase, std::int32_t status, std::optional<std::string> standardError,
                             std::string output)
    : case_(errorCase), status_(status), standardError_(std::move(standardError)), output_(std::move(output)) {
  // The text is put together here because what() is noexcept and only hands out a pointer into
  // description_. The cases read the members, since the parameters have been moved from by now. A
  // new case needs its own branch, or its text stays empty.
  switch (case_) {
    case Case::exited:
      description_ = "exited(" + std::to_string(status_) + ", " + quotedOrNil(standardError_) + ")";
      break;
    case Case::unhandledException:
      description_ = "unhandledException(" + std::to_string(status_) + ", " + quotedOrNil(standardError_) + ")";
      break;
    case Case::writeFailed: description_ = "writeFailed(\"" + output_ + "\")"; break;
    case Case::standardOutputIsEmpty: description_ = "standardOutputIsEmpty"; break;
    case Case::jsonOutputExpectedOneDict: description_ = "jsonOutputExpectedOneDict"; break;
    case Case::processNotRunning: description_ = "processNotRunning"; break;
    case Case::processDiedTwice:
      description_ = "ExifTool stopped unexpectedly while working on this file, and again when it was asked once more.";
      break;
    case Case::timedOut: description_ = "timedOut"; break;
  }
}

}  // namespace pelora
