// The text of the runtime issue a static image view reports when a
// generation fails with anything other than cancellation.
#pragma once

#include <exception>
#include <string>

namespace pelora {

// "Passive display image generation failed: <the error's text>".
std::string generationErrorText(const std::exception_ptr& error);

}  // namespace pelora
