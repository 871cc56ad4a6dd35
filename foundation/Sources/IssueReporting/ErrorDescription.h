// The text of a caught error, for logs, issues and messages shown to the
// user: what a std::exception says, or `fallback` for anything else thrown
// (and for an empty pointer).
#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace pelora {

std::string describeError(const std::exception_ptr& error, std::string_view fallback = "unknown error");

}  // namespace pelora
