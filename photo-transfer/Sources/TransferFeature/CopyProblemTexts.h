// The one-line texts of a destination copy's outcome and of the reason a
// file copy failed, as the transfer window lists them under each file.
// Fixed texts are plain English; texts from a payload or the system come
// as they are.
#pragma once

#include <string>
#include <string_view>

#include "TransferCore/DestinationCopyResult.h"
#include "TransferCore/FileCopyError.h"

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

}  // namespace pelora
