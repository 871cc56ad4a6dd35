// Arrival times read from the file system: a file's arrival on its volume,
// and the probe that measures a volume's clock against the local one.
#pragma once

#include <optional>

#include "Coding/Date.h"
#include "TransferModel/ArrivalTime.h"
#include "URL/URL.h"

namespace pelora {

// When a file arrived in its folder: the time it was added there (its
// status-change time, which creating it in or renaming it into the folder
// sets), or else its birth time where the file system keeps one; none when
// neither can be read.
std::optional<Date> arrivalDate(const URL& file);

// The file's arrival on the clock of `reference` (the file is taken to lie
// on the reference's volume): the file's arrival date with the reference's
// offset, 0 without a reference. None when its dates cannot be read.
std::optional<ArrivalTime> arrivalTimeForFile(const URL& file, const std::optional<ArrivalTime>& reference);

// Measures the clock of the volume holding `folder` (which must exist):
// writes an empty ".transfer-<UUID>" into it, reads its arrival date and
// removes it at once. The result's offset is that date less `now`, the local
// instant taken just before the call. None when the folder cannot be
// written (nothing is left behind then) or no date can be read.
std::optional<ArrivalTime> probeArrivalTime(const URL& folder, Date now);

}  // namespace pelora
