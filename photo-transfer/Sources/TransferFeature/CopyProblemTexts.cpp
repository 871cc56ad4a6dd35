/*
 * Words copy outcomes and errors by visiting their variants, and gathers a run's deliveries into
 * groups for its closing account. `RunProblems::of` chooses a kind for each delivery that needs
 * attention and takes the reason from a `shortText` overload. Groups are matched by that text, so
 * failures that read alike share a group, and a changed wording can merge or split them. `heading`
 * and `line` then phrase the result.
 */
#include "TransferFeature/CopyProblemTexts.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace pelora {

namespace {

// Copied into a string at once, since a later `strerror` call may overwrite the buffer. The text
// follows the locale, so it equals a stored message only if both were made under the same one.
std::string systemText(int code) { return std::strerror(code); }

// The error number of a failure whose cause is a full disk or quota: ENOSPC
// or EDQUOT, given as a number or as the system's text of one; 0 otherwise.
int fullDiskCode(const DestinationFileWriterError& error) {
  using E = DestinationFileWriterError;
  return std::visit(
      [](const auto& failure) -> int {
        using T = std::decay_t<decltype(failure)>;
        if constexpr (std::is_same_v<T, E::FlushFailed> || std::is_same_v<T, E::PromoteFailed>) {
          // The code itself is returned, so the caller can tell disk from quota: ENOSPC stays
          // ENOSPC, while EIO becomes 0, which is no error number.
          return failure.code == ENOSPC || failure.code == EDQUOT ? failure.code : 0;
        } else if constexpr (std::is_same_v<T, E::CloseFailed> || std::is_same_v<T, E::WriteFailed>) {
          // These failures are judged by their message. It must equal the system's text as a
          // whole; one with a path added, for example, gives 0.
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
          // Reached by the alternatives not named above, which must have a `verification` member;
          // a new failure type without one stops the build here. An unreadable file gives its own
          // message, any other verification result the fixed text.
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
          // Without a destination name the full-disk wording is skipped and `textOf` answers. A
          // flush that failed with ENOSPC gives “The disk of “Backup” is full” for "Backup", and
          // the system's text for an empty name.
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

namespace {

std::string nameOf(const FileDelivery& delivery) { return delivery.file.url().lastPathComponent(); }

// A root whose text does not parse as a URL is named by that raw text, so a message still has
// something to show.
std::string rootNameOf(const RootURL& root) {
  const auto url = URL::fromString(root.rawValue());
  return url ? url->lastPathComponent() : root.rawValue();
}

}  // namespace

RunProblems RunProblems::of(const std::vector<FileDelivery>& deliveries,
                            const std::optional<FileDelivery::ID>& removedSource) {
  using Outcome = DestinationCopyResult::Outcome;
  RunProblems problems;
  // Appends to the group with the same kind and reason, or starts one at the end. Files therefore
  // stay in run order and groups in the order they were first met, which the sort below relies on.
  auto add = [&](Kind kind, const std::string& reason, std::string file) {
    for (auto& group : problems.groups)
      if (group.kind == kind && group.reason == reason) return group.files.push_back(std::move(file));
    problems.groups.push_back({kind, reason, {std::move(file)}});
  };
  for (const FileDelivery& delivery : deliveries) {
    if (!delivery.needsAttention()) continue;
    // An error for the file as a whole decides alone: its destinations are not looked at, and the
    // file is listed once.
    if (const auto* error = delivery.verdict.error()) {
      add(Kind::notCopied, removedSource && *removedSource == delivery.id() ? "The source was removed" : shortText(*error),
          nameOf(delivery));
      continue;
    }
    const auto problemsOfFile = delivery.problems();
    if (problemsOfFile.empty()) continue;
    // No destination received a new copy, so the file counts once as not copied, with the first
    // problem as its reason: failures at three destinations still add one name.
    if (delivery.createdDestinations().empty()) {
      const auto& first = problemsOfFile.front();
      add(Kind::notCopied, shortText(first.outcome, rootNameOf(first.root)), nameOf(delivery));
      continue;
    }
    // A different file at the path with this file's own copy created beside
    // it under the same root is a copy under a new name; any other problem
    // leaves a destination without the file.
    for (const auto& problem : problemsOfFile) {
      // Only a different file at the path can turn into a copy under a new name, and only if a
      // created copy has the same root. Otherwise it falls through to `partlyCopied`.
      if (std::holds_alternative<Outcome::DifferentFile>(problem.outcome.value)) {
        const FileDelivery::Destination* beside = nullptr;
        for (const auto& destination : delivery.destinations)
          if (destination.root == problem.root && destination.outcome.isCreated()) beside = &destination;
        if (beside) {
          const std::string newName = URL::fromString(beside->id())->lastPathComponent();
          add(Kind::copiedBeside, shortText(problem.outcome), nameOf(delivery) + " as " + newName);
          // Goes on to the remaining problems, so a file copied beside another at one root can
          // also be listed as partly copied because of a different root.
          continue;
        }
      }
      add(Kind::partlyCopied, shortText(problem.outcome, rootNameOf(problem.root)), nameOf(delivery));
      // One `partlyCopied` entry per file is enough: `count` adds up names, so a second entry
      // would count the file twice under that heading.
      break;
    }
  }
  // Kinds sort by their order in the enum, so reordering the enumerators reorders the account.
  // Stability settles ties: within a kind, groups of 2, 5 and 5 files come out as the first 5, the
  // second 5, then the 2.
  std::stable_sort(problems.groups.begin(), problems.groups.end(), [](const Group& a, const Group& b) {
    if (a.kind != b.kind) return a.kind < b.kind;
    return a.files.size() > b.files.size();
  });
  return problems;
}

std::size_t RunProblems::count(Kind kind) const {
  std::size_t total = 0;
  for (const auto& group : groups)
    if (group.kind == kind) total += group.files.size();
  return total;
}

std::string RunProblems::heading(Kind kind, std::size_t count) {
  // Only a count of 1 takes the singular, so 0 reads "0 files were".
  const std::string files = std::to_string(count) + (count == 1 ? " file was" : " files were");
  switch (kind) {
    case Kind::notCopied: return files + " not copied";
    case Kind::partlyCopied: return files + " not copied to every destination";
    case Kind::copiedBeside: return files + (count == 1 ? " copied under a new name" : " copied under new names");
  }
  // Reached only for a value outside the enumerators, since each case returns.
  return files;
}

std::string RunProblems::line(const Group& group) {
  constexpr std::size_t named = 3;
  // Three files are still named; a fourth turns the list into "4 files".
  if (group.files.size() > named) return group.reason + ": " + std::to_string(group.files.size()) + " files";
  std::string names;
  for (const auto& file : group.files) names += (names.empty() ? "" : ", ") + file;
  return group.reason + ": " + names;
}

}  // namespace pelora
