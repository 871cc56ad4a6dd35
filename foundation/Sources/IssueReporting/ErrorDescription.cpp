#include "IssueReporting/ErrorDescription.h"

namespace pelora {

std::string describeError(const std::exception_ptr& error, std::string_view fallback) {
  // Rethrowing an empty pointer is undefined, not an exception.
  if (!error) return std::string(fallback);
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& thrown) {
    return thrown.what();
  } catch (...) {
    return std::string(fallback);
  }
}

}  // namespace pelora
