// The text of an import error as it is stored for a batch or an item and
// shown in the views: a short English sentence. A database error gives
// SQLite's own message without its statement (statements belong in the
// log); other errors give their own text. A failed commit of the photo
// writer is judged by the error it carries.
#pragma once

#include <exception>
#include <optional>
#include <string>

namespace pelora {

std::string importErrorText(const std::exception_ptr& error);

// Whether the error is SQLite's "database or disk is full", or another
// write that the disk had no room for (URL/FileError.h).
bool isDiskFullError(const std::exception_ptr& error);

// For the system's refusal, for the moment, of what the work needed
// (Concurrency/SystemRefusal.h): why a batch waits, in words the
// photographer reads ("The system refused to start a helper program.").
// None for any other error.
std::optional<std::string> systemRefusalReason(const std::exception_ptr& error);

}  // namespace pelora
