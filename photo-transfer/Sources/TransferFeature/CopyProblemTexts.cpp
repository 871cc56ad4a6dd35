#include "TransferFeature/CopyProblemTexts.h"

#include <cerrno>
#include <cstring>

namespace pelora {

namespace {

std::string systemText(int code) { return std::strerror(code); }

// The error number of a failure whose cause is a full disk or quota: ENOSPC
// or EDQUOT, given as a number or as the system's text of one; 0 otherwise.
int fullDiskCode(const DestinationFileWriterError& error) {
  using E = DestinationFileWriterError;
  return std::visit(
      [](const auto& failure) -> int {
        using T = std::decay_t<decltype(failure)>;
        if constexpr (std::is_same_v<T, E::FlushFailed> || std::is_same_v<T, E::PromoteFailed>) {
          return failure.code == ENOSPC || failure.code == EDQUOT ? failure.code : 0;
        } else if constexpr (std::is_same_v<T, E::CloseFailed> || std::is_same_v<T, E::WriteFailed>) {
          for (int code : {ENOSPC, EDQUOT})
            if (failure.message == systemText(code)) return code;
          return 0;
        } else {
          return 0;
        }
      },
      error.value());
}

std::string textOf(const DestinationFileWriterError& error) {
  using E = DestinationFileWriterError;
  return std::visit(
      [](const auto& failure) -> std::string {
        using T = std::decay_t<decltype(failure)>;
        if constexpr (std::is_same_v<T, E::Abandoned>) {
          return "The transfer ended before this one finished";
        } else if constexpr (std::is_same_v<T, E::UnexpectedFileAppeared>) {
          return "A file appeared there while copying";
        } else if constexpr (std::is_same_v<T, E::CloseFailed> || std::is_same_v<T, E::WriteFailed>) {
          return failure.message;
        } else if constexpr (std::is_same_v<T, E::FlushFailed> || std::is_same_v<T, E::PromoteFailed>) {
          return systemText(failure.code);
        } else {
          if (const auto* unreadable = std::get_if<E::Verification::Unreadable>(&failure.verification.value))
            return unreadable->message;
          return "What was written does not match the card";
        }
      },
      error.value());
}

}  // namespace

std::string shortText(const DestinationCopyResult::Outcome& outcome, std::string_view destination) {
  using O = DestinationCopyResult::Outcome;
  return std::visit(
      [destination](const auto& value) -> std::string {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, O::Created>) return "Written";
        else if constexpr (std::is_same_v<T, O::AlreadyPresent>) return "Already there";
        else if constexpr (std::is_same_v<T, O::DifferentFile>) return "A different file is already there";
        else if constexpr (std::is_same_v<T, O::ExistingUnconfirmed>) return "There, but could not be read to confirm";
        else {
          const int full = destination.empty() ? 0 : fullDiskCode(value.error);
          const std::string named = "\u201C" + std::string(destination) + "\u201D";
          if (full == ENOSPC) return "The disk of " + named + " is full";
          if (full == EDQUOT) return "Your disk quota on " + named + " is used up";
          return textOf(value.error);
        }
      },
      outcome.value);
}

std::string shortText(const FileCopyError& error) {
  using E = FileCopyError;
  return std::visit(
      [](const auto& value) -> std::string {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, E::SourceTruncated>) return "The file changed while it was being copied";
        else if constexpr (std::is_same_v<T, E::SourceUnreadable>) return value.message;
        else if constexpr (std::is_same_v<T, E::SourceUnstable>) return "Two reads disagree \u2014 the card may be failing";
        else if constexpr (std::is_same_v<T, E::TemplateInputsFailed>) return "Could not read this file's camera data";
        // The template, not the file, is at fault: the refusal says how.
        else if constexpr (std::is_same_v<T, E::TemplateRefused>) return value.message;
        else return "Cancelled";
      },
      error.value());
}

}  // namespace pelora
