/*
 * Converts bytes to padded Base64 text and back, three bytes to four characters at a time. The
 * decoder accepts only the text the encoder would write for the same bytes, so two different texts
 * never decode to equal data. Empty input gives empty output both ways, not a failure.
 */
#include "Coding/Data.h"

namespace pelora {

std::string base64Encode(const std::uint8_t* bytes, std::size_t count) {
  static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((count + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= count; i += 3) {
    std::uint32_t v = bytes[i] << 16 | bytes[i + 1] << 8 | bytes[i + 2];
    out.push_back(alphabet[v >> 18]);
    out.push_back(alphabet[v >> 12 & 63]);
    out.push_back(alphabet[v >> 6 & 63]);
    out.push_back(alphabet[v & 63]);
  }
  // One byte left over: 0x41 makes v 0x410000, whose top two sextets are both 16, giving "QQ==".
  if (count - i == 1) {
    std::uint32_t v = bytes[i] << 16;
    out += {alphabet[v >> 18], alphabet[v >> 12 & 63], '=', '='};
  } else if (count - i == 2) {
    std::uint32_t v = bytes[i] << 16 | bytes[i + 1] << 8;
    out += {alphabet[v >> 18], alphabet[v >> 12 & 63], alphabet[v >> 6 & 63], '='};
  }
  return out;
}

std::optional<Data> base64Decode(std::string_view text) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  if (text.size() % 4 != 0) return std::nullopt;
  Data out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    bool last = i + 4 == text.size();
    int a = value(text[i]), b = value(text[i + 1]);
    if (a < 0 || b < 0) return std::nullopt;
    out.push_back(static_cast<std::uint8_t>(a << 2 | b >> 4));
    // Padding counts only in the last group; elsewhere '=' has no value and the text is refused.
    if (last && text[i + 2] == '=') {
      // The low four bits of b belong to no byte and must be zero: "QQ==" gives 0x41, "QR==" is
      // refused.
      if (text[i + 3] != '=' || (b & 15)) return std::nullopt;
      break;
    }
    int c = value(text[i + 2]);
    if (c < 0) return std::nullopt;
    out.push_back(static_cast<std::uint8_t>((b & 15) << 4 | c >> 2));
    if (last && text[i + 3] == '=') {
      if (c & 3) return std::nullopt;
      break;
    }
    int d = value(text[i + 3]);
    if (d < 0) return std::nullopt;
    out.push_back(static_cast<std::uint8_t>((c & 3) << 6 | d));
  }
  return out;
}

}  // namespace pelora
