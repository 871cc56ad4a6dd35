// Which version of its file an import item's stored outcome (processed or
// failed) was read from, kept in the item's `readFootprint` column, so that
// a file that changes after its read (a copy that paused long enough for a
// read to stand, then went on; a file put back whole) is read again, in the
// session that sees it change as at a later opening.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "UserFiles/UserFiles.h"

namespace pelora {

// The footprint as stored: a JSON object of its five numbers
// ({"device":…,"inode":…,"size":…,"modified":…,"changed":…}, times in
// nanoseconds), and back; none for a text of any other shape.
std::string readFootprintText(const FileFootprint& footprint);
std::optional<FileFootprint> readFootprintFromText(std::string_view text);

// Whether the file now is another version than the one read: another size
// or modification time, or (on the device it was read on) another file or
// a later change. The file's identity and status-change time are judged
// only on the same device: a folder copied or its volume mounted again
// gives every file a new device, inode and status-change time, and so much
// says nothing of a file's contents.
bool fileChangedSinceRead(const FileFootprint& read, const FileFootprint& now);

}  // namespace pelora
