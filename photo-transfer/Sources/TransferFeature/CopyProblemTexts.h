// The one-line texts of a destination copy's outcome and of the reason a
// file copy failed, as the transfer window lists them under each file, and
// the account of them that the end of a run gives.
// Fixed texts are plain English; texts from a payload or the system come
// as they are.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "TransferCore/DestinationCopyResult.h"
#include "TransferCore/FileCopyError.h"
#include "TransferCore/FileDelivery.h"

namespace pelora {

// "Written", "Already there", "A different file is already there", "There,
// but could not be read to confirm", or the failure's: its message, the
// system's text of its error number (`strerror`), "What was written does
// not match the card", "The transfer ended before this one finished", "A
// file appeared there while copying". A failure because the disk (or the
// user's quota on it) is full names the destination when `destination`, the
// name of its folder, is given: "The disk of “Backup” is full", "Your disk
// quota on “Backup” is used up".
std::string shortText(const DestinationCopyResult::Outcome& outcome, std::string_view destination = {});

// "The file changed while it was being copied", the unreadable source's
// message, "Two reads disagree — the card may be failing", "Could not read
// this file's camera data", the template's refusal as it words it,
// "Cancelled".
std::string shortText(const FileCopyError& error);

// What the end of a run tells of the files it did not copy as asked: those
// not copied at all, those missing from some destination, and those copied
// under a new name beside a different file that had theirs, each kind
// grouped by the reason its rows give.
struct RunProblems {
  enum class Kind { notCopied, partlyCopied, copiedBeside };
  struct Group {
    Kind kind = Kind::notCopied;
    std::string reason;
    // The files' names in run order; a file copied beside another as
    // "IMG_1.CR3 as IMG_1 2.CR3".
    std::vector<std::string> files;
    bool operator==(const Group&) const = default;
  };
  // The kinds in the order above; within one, the groups of more files
  // first, then the group met first.
  std::vector<Group> groups;

  // `deliveries` in run order; the file at which the run found its source
  // removed (`removedSource`) says so for its reason, as its row does.
  static RunProblems of(const std::vector<FileDelivery>& deliveries,
                        const std::optional<FileDelivery::ID>& removedSource = std::nullopt);
  bool empty() const { return groups.empty(); }
  std::size_t count(Kind kind) const;

  // "1 file was not copied", "3 files were not copied", "2 files were not
  // copied to every destination", "1 file was copied under a new name", "2
  // files were copied under new names".
  static std::string heading(Kind kind, std::size_t count);
  // The reason and the names of up to three files, else their number:
  // "Input/output error: IMG_103.JPG", "No space left on device: 76 files".
  static std::string line(const Group& group);

  bool operator==(const RunProblems&) const = default;
};

}  // namespace pelora
