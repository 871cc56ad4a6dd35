// Where the user left a picker source: the selected sidebar item, the filter
// and the sort. A user preference keeps it per folder or catalog as the text
// of its stored form, {"selection": ..., "filter": ..., "sort": ...}, where
// "selection" is written only when there is one and "sort" may be missing on
// reading (then capture time, newest first). A text that does not read is
// no stored position.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "CatalogPicker/PhotoSort.h"
#include "Coding/Coding.h"

namespace pelora {

template <class Selection, class Filter>
struct PickerPosition {
  std::optional<Selection> selection;
  Filter filter;
  PhotoSort sort;

  // The JSON form.
  struct Stored {
    std::optional<Selection> selection;
    Filter filter;
    std::optional<PhotoSort> sort;
    PELORA_RECORD(Stored, selection, filter, sort)
  };

  // The compact JSON text of the stored form; empty when it cannot be written.
  std::string rawValue() const {
    try {
      return encodeJSON(Stored{selection, filter, sort});
    } catch (const std::exception&) {
      return {};
    }
  }
  // The position a text holds, or none when it does not read.
  static std::optional<PickerPosition> fromRawValue(std::string_view text) {
    try {
      Stored stored = decodeJSON<Stored>(text);
      return PickerPosition{std::move(stored.selection), std::move(stored.filter),
                            stored.sort.value_or(PhotoSort{PhotoSort::Field::captureTime, false})};
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }

  bool operator==(const PickerPosition&) const = default;
};

// A position is kept as its text: written as a JSON string holding
// `rawValue`, read back through `fromRawValue`.
template <class Selection, class Filter>
struct Codable<PickerPosition<Selection, Filter>> {
  using Position = PickerPosition<Selection, Filter>;
  static void encode(Encoder& encoder, const Position& position) { encoder.encode(position.rawValue()); }
  static Position decode(const Decoder& decoder) {
    auto position = Position::fromRawValue(decoder.decodeString());
    if (!position) decoder.fail(DecodingError::Kind::dataCorrupted, "The stored picker position does not read.");
    return std::move(*position);
  }
};

}  // namespace pelora
