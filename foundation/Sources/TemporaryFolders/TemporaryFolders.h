// Folders the process makes for itself in the temporary folder, removed
// however it ends. Their owners remove them as they go; but the bounded ways
// out of the process (a deadline that passed, a termination that cannot
// wait for the work still running) end it at once, past every destructor,
// and would leave them behind. So an owner lists its folder here while it
// lives, and those ways out remove what is listed first, with calls safe in
// a signal handler.
#pragma once

#include <string>

namespace pelora {

// Lists `path` (absolute, shorter than 4096 bytes) for removal at a bounded
// exit; false when it cannot be listed (too long, or 64 listed already).
bool noteTemporaryFolder(const std::string& path);
// Takes `path` off the list: its owner has removed it, or is about to.
void forgetTemporaryFolder(const std::string& path);
// The folders listed now.
int temporaryFoldersListed();

// Removes every listed folder with all it holds, never following a link.
// Async-signal-safe.
void removeTemporaryFoldersNow() noexcept;

}  // namespace pelora
