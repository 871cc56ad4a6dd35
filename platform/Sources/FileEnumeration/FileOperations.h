// The few file-manager operations beyond listing: a rename that never
// replaces what lies at the destination, reading a whole file, existence.
#pragma once

#include <cstdint>
#include <string>

#include "AtomicFiles/AtomicFiles.h"
#include "Coding/Data.h"
#include "URL/FileError.h"

namespace pelora {

// moveItemWithoutReplacing (AtomicFiles/AtomicFiles.h) is the rename.

// The whole content of the regular file at `path` (no coordination), at
// most `maximumBytes` (the bounds of UserFiles/UserFiles.h by kind). Throws
// FileError: a missing file, a directory, no permission, anything else that
// is no regular file (a FIFO, a socket, a device), without waiting on it,
// and a larger file (EFBIG).
Data readFileContents(const std::string& path, std::uint64_t maximumBytes);

// Whether an item exists at `path`, following a final link (a dangling link
// is no item).
bool fileExists(const std::string& path);

}  // namespace pelora
