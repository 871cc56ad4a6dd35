/*
 * Turns a captured exception into report text by rethrowing it; a null pointer or a non-standard
 * exception reads "unknown error".
 */
#include "StaticImageView/Internal/GenerationErrors.h"

namespace pelora {

std::string generationErrorText(const std::exception_ptr& error) {
  std::string text = "unknown error";
  try {
    if (error) std::rethrow_exception(error);
  } catch (const std::exception& e) {
    text = e.what();
  } catch (...) {
  }
  return "Passive display image generation failed: " + text;
}

}  // namespace pelora
