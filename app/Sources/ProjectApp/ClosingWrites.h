// The edits a closing project accepted and has not written yet. A window
// returns from an edit before its write lands (a rating of 100,000 photos
// keeps the writer busy for a second or more), so the close of its storage
// waits for what the writer still holds, within the way out's bound, before
// the process may end without it; what is still not written by then is
// said, never dropped in silence.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Database/Database.h"
#include "ProjectApp/ProcessExit.h"
#include "SQLiteUndo/RefusedSteps.h"

class QWidget;

namespace pelora {

struct ClosingWrites {
  std::string project;  // its name, for the log and the alert
  QueuedWrites writes;  // what its database was asked until the close
  // The names of the edits among them still queued (the undo engine's).
  std::function<std::vector<std::string>()> queuedEdits;
  // Tries the edits that wait after a refusal (a full disk, another
  // program's lock) again now: the close gives them a last try within its
  // bound. Such edits are queued, and not written, even once the writer's
  // queue has run.
  std::function<void()> retryWaitingEdits;
  // Why those edits wait, for the alert.
  std::function<std::optional<WaitingSteps>()> waitingEdits;
  // Ends their tries: a quit that leaves them unwritten keeps its writer
  // free for its own last writes, within its bound.
  std::function<void()> stopTryingWaitingEdits;
};

// Who is told of edits a quit leaves unwritten: the alert's title and text.
using TellUnwrittenEdits = std::function<void(const std::string& title, const std::string& text)>;

// The alert, over `window`, that tells the person who asked for the quit
// what it leaves unwritten. It goes when they close it, and by itself once
// `bound` has passed since the quit was taken up (kExitWorkBound: the quit
// waits for the person no longer than for its work; the log keeps what the
// alert said).
TellUnwrittenEdits unwrittenEditsAlert(QWidget* window, std::chrono::milliseconds bound);

// Waits for the writes within `bound`, and for the edits that wait after a
// refusal to be written; answers whether they all were. When they were not: the log says which edits are not written; a quit under way
// (`cause`) goes on without them, and the person who asked for it (the Quit
// command) is told through `tell`; a window closed while the application
// stays leaves them to the writer, and the way out waits for them again
// (awaitWritesOfClosedProjects). In a quit, `bound` is what is left of
// kExitWaitBound (`quitTimeLeft`), which every window that closes in it
// shares with the way out's wait for the projects closed earlier: several
// windows keep the quit within its bound as one does.
bool awaitClosingWrites(const ClosingWrites& closing, std::chrono::milliseconds bound, QuitCause cause,
                        const TellUnwrittenEdits& tell);

// At the way out: waits, within `bound` in all, for the writes of projects
// closed earlier that were still running then, and logs those that still
// are. Answers whether none is left.
bool awaitWritesOfClosedProjects(std::chrono::milliseconds bound);

// "“★★★★★”", "“★★★★★” and “Set Look”", or "the last edits" when none is named.
std::string unwrittenEditsText(const std::vector<std::string>& names);

}  // namespace pelora
