// The edits a closing project accepted and has not written yet. A window
// returns from an edit before its write lands (a rating of 100,000 photos
// keeps the writer busy for a second or more), so the close of its storage
// waits for what the writer still holds, within the way out's bound, before
// the process may end without it; what is still not written by then is
// said, never dropped in silence.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "Database/Database.h"
#include "ProjectApp/ProcessExit.h"

namespace pelora {

struct ClosingWrites {
  std::string project;  // its name, for the log and the alert
  QueuedWrites writes;  // what its database was asked until the close
  // The names of the edits among them still queued (the undo engine's).
  std::function<std::vector<std::string>()> queuedEdits;
};

// Who is told of edits a quit leaves unwritten: the alert's title and text.
using TellUnwrittenEdits = std::function<void(const std::string& title, const std::string& text)>;

// Waits for the writes within `bound`; answers whether they all ran. When
// they did not: the log says which edits are not written; a quit under way
// (`cause`) goes on without them, and the person who asked for it (the Quit
// command) is told through `tell`; a window closed while the application
// stays leaves them to the writer, and the way out waits for them again
// (awaitWritesOfClosedProjects).
bool awaitClosingWrites(const ClosingWrites& closing, std::chrono::milliseconds bound, QuitCause cause,
                        const TellUnwrittenEdits& tell);

// The time a close may still wait for its writes: `bound` while no quit is
// under way; in a quit, what is left of one `bound` from the moment it was
// taken up, shared by every window that closes in it and by the way out's
// wait for the projects closed earlier, so that several windows keep the
// quit within its bound as one does.
std::chrono::milliseconds closingWaitLeft(std::chrono::milliseconds bound,
                                          std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());

// At the way out: waits, within `bound` in all, for the writes of projects
// closed earlier that were still running then, and logs those that still
// are. Answers whether none is left.
bool awaitWritesOfClosedProjects(std::chrono::milliseconds bound);

// "“★★★★★”", "“★★★★★” and “Set Look”", or "the last edits" when none is named.
std::string unwrittenEditsText(const std::vector<std::string>& names);

}  // namespace pelora
