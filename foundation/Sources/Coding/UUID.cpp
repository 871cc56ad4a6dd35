/*
 * Creates, parses, prints and hashes 16-byte identifiers. Bytes are kept in the order of the text,
 * so byte 0 supplies the first two hex digits, and parsing and printing agree on where the dashes
 * go.
 */
#include "Coding/UUID.h"

#include <fstream>
#include <random>

namespace pelora {
namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// `digits` holds the 16 hex digits and so sets the letter case. Dashes before bytes 4, 6, 8 and 10
// land at characters 8, 13, 18 and 23, where fromString requires them.
std::string format(const UUID::Bytes& bytes, const char* digits) {
  std::string out;
  out.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    out.push_back(digits[bytes[i] >> 4]);
    out.push_back(digits[bytes[i] & 0xF]);
  }
  return out;
}

}  // namespace

UUID UUID::random() {
  // One generator per thread, seeded on the thread's first call, so that calls need no lock.
  thread_local std::mt19937_64 generator = [] {
    std::random_device device;
    std::seed_seq seed{device(), device(), device(), device(), device(), device(), device(), device()};
    return std::mt19937_64(seed);
  }();
  Bytes bytes;
  std::uint64_t a = generator(), b = generator();
  for (int i = 0; i < 8; ++i) {
    bytes[i] = static_cast<std::uint8_t>(a >> (8 * i));
    bytes[8 + i] = static_cast<std::uint8_t>(b >> (8 * i));
  }
  // Only the upper bits are replaced: 0xAB becomes 0x4B here, and 0xFF in byte 8 becomes 0xBF.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC variant
  return UUID(bytes);
}

std::optional<UUID> UUID::fromString(std::string_view text) {
  if (text.size() != 36) return std::nullopt;
  Bytes bytes{};
  std::size_t b = 0;
  for (std::size_t i = 0; i < 36;) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (text[i] != '-') return std::nullopt;
      ++i;
      continue;
    }
    // Each group has an even number of digits, so a pair never straddles a dash and i + 1 stays
    // within the 36 characters.
    int high = hexValue(text[i]), low = hexValue(text[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes[b++] = static_cast<std::uint8_t>(high << 4 | low);
    i += 2;
  }
  return UUID(bytes);
}

UUID UUID::fromInteger(std::uint64_t value) {
  Bytes bytes{};
  // Lowest byte last: 258 (0x0102) puts 2 in byte 15 and 1 in byte 14.
  for (int i = 0; i < 8; ++i) bytes[15 - i] = static_cast<std::uint8_t>(value >> (8 * i));
  return UUID(bytes);
}

std::string UUID::uuidString() const { return format(bytes_, "0123456789ABCDEF"); }
std::string UUID::lowercaseString() const { return format(bytes_, "0123456789abcdef"); }

std::size_t UUID::hashValue() const {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  // The multiplication wraps modulo 2^64, which is well defined for unsigned integers.
  for (auto byte : bytes_) h = (h ^ byte) * 0x100000001b3ULL;
  return static_cast<std::size_t>(h);
}

}  // namespace pelora
