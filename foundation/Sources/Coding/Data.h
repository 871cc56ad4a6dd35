// A byte buffer, coded in JSON as standard Base64 text with padding.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelora {

class Data : public std::vector<std::uint8_t> {
 public:
  using std::vector<std::uint8_t>::vector;
  Data() = default;
  explicit Data(std::vector<std::uint8_t> bytes) : std::vector<std::uint8_t>(std::move(bytes)) {}
  explicit Data(std::string_view bytes) : std::vector<std::uint8_t>(bytes.begin(), bytes.end()) {}

  std::string_view view() const { return {reinterpret_cast<const char*>(data()), size()}; }
};

std::string base64Encode(const std::uint8_t* bytes, std::size_t count);
inline std::string base64Encode(const Data& data) { return base64Encode(data.data(), data.size()); }
// Strict standard alphabet with padding; anything else gives nothing.
std::optional<Data> base64Decode(std::string_view text);

}  // namespace pelora
