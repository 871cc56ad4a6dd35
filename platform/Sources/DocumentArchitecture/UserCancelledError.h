// The user cancelled, or was already told what went wrong: presented by no
// one. A header of its own, for units that throw or catch it without the
// document controller and its documents.
#pragma once

#include <exception>

namespace pelora {

struct UserCancelledError : std::exception {
  const char* what() const noexcept override { return "The operation was cancelled."; }
};

}  // namespace pelora
