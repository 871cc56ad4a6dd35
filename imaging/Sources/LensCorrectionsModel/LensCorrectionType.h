// `LensCorrectionType`: which lens-correction source applies to a photo: the
// DNG opcode list stored in the file, the correction data the camera maker
// embedded in it, or one matched Lensfun profile (named by its record id).
// Stored as JSON in project databases, so the accepted forms are binding:
// {"dng":{}}, {"embedded":{}}, {"lensfun":{"_0":"<UUID>"}}.
#pragma once

#include <optional>
#include <variant>

#include "Coding/Coding.h"
#include "Coding/UUID.h"

namespace pelora {

struct LensCorrectionType {
  struct DNG {
    bool operator==(const DNG&) const = default;
  };
  struct Embedded {
    bool operator==(const Embedded&) const = default;
  };
  struct Lensfun {
    UUID profile;
    bool operator==(const Lensfun&) const = default;
  };

  std::variant<DNG, Embedded, Lensfun> kind;

  static LensCorrectionType dng() { return {DNG{}}; }
  static LensCorrectionType embedded() { return {Embedded{}}; }
  static LensCorrectionType lensfun(UUID profile) { return {Lensfun{profile}}; }

  bool isDNG() const { return std::holds_alternative<DNG>(kind); }
  bool isEmbedded() const { return std::holds_alternative<Embedded>(kind); }
  // The Lensfun record id of a `lensfun` value; nothing for the other cases.
  std::optional<UUID> lensfunProfile() const {
    if (const auto* l = std::get_if<Lensfun>(&kind)) return l->profile;
    return std::nullopt;
  }

  bool operator==(const LensCorrectionType&) const = default;
  // The case's position (0, 1, 2), then the id of a `lensfun` value.
  template <class Hasher>
  void hashInto(Hasher& hasher) const {
    hasher.combine(kind.index());
    if (auto profile = lensfunProfile()) hasher.combine(*profile);
  }
};

// Reading is lenient where older databases need it: a "dng" key wins over
// the others whatever it holds, then "embedded"; a "lensfun" object whose
// "_0" is missing, null or not an id reads as `dng`. An object with none of
// the three keys fails with "unknown LensCorrectionType case".
template <>
struct Codable<LensCorrectionType> {
  static void encode(Encoder& e, const LensCorrectionType& v);
  static LensCorrectionType decode(const Decoder& d);
};

}  // namespace pelora

template <>
struct std::hash<pelora::LensCorrectionType> {
  std::size_t operator()(const pelora::LensCorrectionType& type) const noexcept {
    std::size_t h = type.kind.index();
    if (auto profile = type.lensfunProfile()) h = h * 31 + profile->hashValue();
    return h;
  }
};
