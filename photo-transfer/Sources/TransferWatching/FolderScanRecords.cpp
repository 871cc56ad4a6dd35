/*
 * Builds the scanner's time windows and the text of its listing error.
 */
#include "TransferWatching/FolderScanRecords.h"

#include "Dependencies/BuiltinDependencies.h"

namespace pelora {

namespace FolderScanner {

const Window& Window::unbounded() {
  static const Window window{};
  return window;
}

Window Window::since(const std::optional<ArrivalTime>& reference, double lookback,
                     const std::optional<ArrivalTime>& arrivedBefore) {
  ArrivalTime from = reference ? *reference : ArrivalTime{dependency<DateGenerator>()(), 0};
  // With a slack of 2, a local reference of 100 and a lookback of 10 give 88.
  Date lower(from.localDate().secondsSinceReferenceDate - ArrivalTime::clockSlack - lookback);
  return {ArrivalTime::fromLocalDate(lower, from.offsetFromLocal), arrivedBefore};
}

}  // namespace FolderScanner

// `folder_` is declared first and so is ready when the text is built from it. Building the text
// here leaves what() nothing to allocate.
FolderScanError::FolderScanError(URL folder)
    : folder_(std::move(folder)),
      description_("The folder " + (folder_.isFileURL() ? folder_.fileSystemPath() : folder_.absoluteString()) +
                   " cannot be read") {}

}  // namespace pelora
