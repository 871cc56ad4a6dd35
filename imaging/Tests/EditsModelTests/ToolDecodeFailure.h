// The decoding error of a tool setting's JSON, shared by the tests of the
// tools and of their one-value settings.
#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include "Coding/Coding.h"
#include "Coding/CodingErrors.h"

namespace pelora {

template <class T>
DecodingError toolDecodeFailure(std::string_view text) {
  try {
    decodeJSON<T>(text);
  } catch (const DecodingError& error) {
    return error;
  }
  ADD_FAILURE() << "decoded " << text;
  return DecodingError(DecodingError::Kind::dataCorrupted, "", "");
}

}  // namespace pelora
