// A 128-bit universally unique identifier (RFC 9562). JSON writes it as 36
// upper-case characters; SQL columns hold the lower-case text. Parsing
// accepts either case.
#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace pelora {

class UUID {
 public:
  using Bytes = std::array<std::uint8_t, 16>;

  // The nil UUID (all zero bits).
  constexpr UUID() = default;
  constexpr explicit UUID(const Bytes& bytes) : bytes_(bytes) {}

  // A random version-4 UUID from the operating system's generator. Code that
  // tests must control uses the dependency registry's uuid client instead.
  static UUID random();

  // Parses "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" in either letter case.
  static std::optional<UUID> fromString(std::string_view text);

  // A deterministic UUID whose last bytes hold `value`; used by test
  // generators ("00000000-0000-0000-0000-000000000001" for 1).
  static UUID fromInteger(std::uint64_t value);

  const Bytes& bytes() const { return bytes_; }
  std::string uuidString() const;       // upper case, the JSON form
  std::string lowercaseString() const;  // lower case, the SQL form

  friend constexpr bool operator==(const UUID&, const UUID&) = default;
  friend constexpr auto operator<=>(const UUID&, const UUID&) = default;

  std::size_t hashValue() const;

 private:
  Bytes bytes_{};
};

}  // namespace pelora

template <>
struct std::hash<pelora::UUID> {
  std::size_t operator()(const pelora::UUID& uuid) const noexcept { return uuid.hashValue(); }
};
