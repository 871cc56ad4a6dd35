// Which camera colour matrix LibRaw decodes with: a kind of matrix (the
// program's own, Adobe's, or one of LibRaw's two built-in ones), optionally
// naming one particular matrix of the camera-support list by its id. Decoding
// also reads the older form of the setting, a bare word naming one of
// LibRaw's matrices.
#pragma once

#include <optional>
#include <variant>

#include "Coding/Coding.h"
#include "Coding/UUID.h"

namespace pelora {

enum class ColorMatrixType { adobe, pelora, librawBuiltin, librawLegacyAlt };
PELORA_ENUM_TEXTS(ColorMatrixType, {adobe, "adobe"}, {pelora, "pelora"}, {librawBuiltin, "librawBuiltin"},
                  {librawLegacyAlt, "librawLegacyAlt"})

// JSON: {"cameralist": {"_0": "<UUID>"}}.
struct ColorMatrixID {
  struct Cameralist {
    UUID id;
    static constexpr std::string_view caseName = "cameralist";
    template <class Self = Cameralist>
    static constexpr auto codingFields() { return std::make_tuple(field("_0", &Self::id)); }
    bool operator==(const Cameralist&) const = default;
  };

  std::variant<Cameralist> value;

  // A matrix of the camera-support list.
  static ColorMatrixID cameralist(UUID id) { return ColorMatrixID{Cameralist{id}}; }
  std::optional<UUID> asCameralist() const {
    if (auto* c = std::get_if<Cameralist>(&value)) return c->id;
    return std::nullopt;
  }

  PELORA_SINGLE_VALUE(ColorMatrixID, value)
};

// JSON written: {"id": <ColorMatrixID> | null, "type": "<ColorMatrixType>"}.
// Read: that object (both keys required, "id" may be null), or one of the
// older bare words "libraw" and "alternative".
struct ColorMatrixKey {
  // The older form of the setting.
  enum class LegacyOption { libraw, alternative };

  std::optional<ColorMatrixID> id;
  ColorMatrixType type = ColorMatrixType::pelora;

  static ColorMatrixKey fromLegacyOption(LegacyOption option) {
    return {std::nullopt,
            option == LegacyOption::libraw ? ColorMatrixType::librawBuiltin : ColorMatrixType::librawLegacyAlt};
  }

  bool operator==(const ColorMatrixKey&) const = default;
  template <class H>
  void hashInto(H& hasher) const {
    hasher.combine(id);
    hasher.combine(type);
  }
};
PELORA_ENUM_TEXTS(ColorMatrixKey::LegacyOption, {libraw, "libraw"}, {alternative, "alternative"})

template <>
struct Codable<ColorMatrixKey> {
  static void encode(Encoder& e, const ColorMatrixKey& key);
  static ColorMatrixKey decode(const Decoder& d);
};

}  // namespace pelora
