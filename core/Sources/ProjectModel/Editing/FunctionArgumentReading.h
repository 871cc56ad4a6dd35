// Reading the arguments of a decoding SQL function in order, by the rules of
// result rows: NULL is an absent value; a present value that does not read
// throws, and the throw becomes the calling statement's error.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Coding/Coding.h"
#include "Database/Connection.h"
#include "Database/DatabaseError.h"
#include "ProjectModel/Editing/ComponentColumns.h"

namespace pelora {

class FunctionArgumentReader {
 public:
  FunctionArgumentReader(const FunctionArguments& arguments, const char* function, int expectedCount)
      : arguments_(arguments) {
    if (arguments.count() != expectedCount) throw InvalidInvocation(function);
  }

  std::optional<double> real() {
    int i = next_++;
    if (arguments_.isNull(i)) return std::nullopt;
    return arguments_.real(i);
  }
  std::optional<std::int64_t> integer() {
    int i = next_++;
    if (arguments_.isNull(i)) return std::nullopt;
    return arguments_.integer(i);
  }
  std::optional<bool> flag() {
    auto value = integer();
    if (!value) return std::nullopt;
    return *value != 0;
  }
  std::optional<std::string_view> text() {
    int i = next_++;
    if (arguments_.isNull(i)) return std::nullopt;
    return arguments_.text(i);
  }
  template <class E>
  std::optional<E> textEnum() {
    auto value = text();
    if (!value) return std::nullopt;
    if (auto e = enumFromText<E>(*value)) return e;
    throw invalidRawValue(*value);
  }
  // The data-corrupted error of a text that names no case.
  static ColumnDecodingError invalidRawValue(std::string_view text) {
    return ColumnDecodingError(ColumnDecodingError::Kind::dataCorrupted,
                               "Cannot initialize a value from invalid raw value \"" + std::string(text) + "\"");
  }
  // The JSON text of a T.
  template <class T>
  std::optional<T> json() {
    int i = next_++;
    if (arguments_.isNull(i)) return std::nullopt;
    return decodeJSON<T>(arguments_.text(i));
  }

 private:
  const FunctionArguments& arguments_;
  int next_ = 0;
};

}  // namespace pelora
