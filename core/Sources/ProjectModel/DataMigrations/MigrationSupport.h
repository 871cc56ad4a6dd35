// What the version steps of the data migrations share: the slices they walk
// their rows in, and the report of a row whose stored data does not read.
#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "Coding/CodingErrors.h"

namespace pelora::dataMigrations {

// Rows are read and converted in slices of at most this many, by ascending
// id, so that an old project's decoded documents never sit in memory at
// once.
inline constexpr std::int64_t kSliceSize = 500;

// "<record> migration error for id=<id>: <description>", as a runtime issue.
void reportMigrationError(std::string_view record, std::int64_t id, std::string_view description);

// The description of a stored value that does not read, with the column in
// front of the coding path: "keyNotFound at '_document.realValue.look': …".
std::string describeUnreadable(std::string_view column, const DecodingError& error);

// Thrown by a step's reading of one row: the row is damaged. The step
// reports it and leaves the row as it is.
struct UnreadableRow : std::exception {
  std::string description;
  explicit UnreadableRow(std::string description) : description(std::move(description)) {}
  const char* what() const noexcept override { return description.c_str(); }
};

// Decodes `text` (a stored column that may be NULL) with `decode`, turning
// its DecodingError into UnreadableRow for `column`.
template <class Decode>
auto readColumn(std::string_view column, const std::optional<std::string>& text, Decode&& decode)
    -> std::optional<decltype(decode(std::string_view()))> {
  if (!text) return std::nullopt;
  try {
    return decode(std::string_view(*text));
  } catch (const DecodingError& error) {
    throw UnreadableRow(describeUnreadable(column, error));
  }
}

}  // namespace pelora::dataMigrations

namespace pelora {
class URL;
}

namespace pelora::dataMigrations {

// The file of an import item: its folder's root text followed directly by
// its relative text. None without a root or a relative text; UnreadableRow
// when either stored text is not what its column holds or the two do not
// join into a file URL.
std::optional<URL> importItemFileURL(const std::optional<std::string>& rootUrl,
                                     const std::optional<std::string>& relativeUrl);

}  // namespace pelora::dataMigrations
