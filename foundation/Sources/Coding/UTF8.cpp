/*
 * Checks UTF-8 one sequence at a time; validation and repair both walk the text with the same
 * function, moving on by the size of its result. That result is never 0, so the walks always
 * advance.
 */
#include "Coding/UTF8.h"

namespace pelora {

// `at` must be below text.size(): the lead byte is read unchecked.
int utf8SequenceLength(std::string_view text, std::size_t at) noexcept {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  int length = 0;
  // Bounds for the second byte only, narrowed below for the leads that could start an overlong
  // form, a surrogate or a value above U+10FFFF.
  unsigned char low = 0x80;
  unsigned char high = 0xbf;
  // 0xc0 and 0xc1 could only begin overlong forms, so they get -1, like a stray continuation byte.
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    if (lead == 0xe0) low = 0xa0;
    if (lead == 0xed) high = 0x9f;  // no surrogates
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    if (lead == 0xf0) low = 0x90;
    if (lead == 0xf4) high = 0x8f;  // nothing above U+10FFFF
  } else {
    return -1;
  }
  for (int k = 1; k < length; ++k) {
    // The k bytes before this one fit: E2 82 at the end of the text gives -2.
    if (at + k >= text.size()) return -k;
    unsigned char next = byte(at + k);
    if (k == 1 ? (next < low || next > high) : (next < 0x80 || next > 0xbf)) return -k;
  }
  return length;
}

namespace {

// The length of the well-formed prefix of `text`.
std::size_t wellFormedPrefix(std::string_view text) noexcept {
  std::size_t i = 0;
  while (i < text.size()) {
    int length = utf8SequenceLength(text, i);
    if (length < 0) break;
    i += static_cast<std::size_t>(length);
  }
  return i;
}

}  // namespace

bool isWellFormedUTF8(std::string_view text) noexcept { return wellFormedPrefix(text) == text.size(); }

std::string repairedUTF8(std::string_view text) {
  std::size_t i = wellFormedPrefix(text);
  if (i == text.size()) return std::string(text);

  std::string repaired(text.substr(0, i));
  // A replacement takes three bytes and may stand for one, so the result can outgrow the text; the
  // 8 is slack, not a limit.
  repaired.reserve(text.size() + 8);
  while (i < text.size()) {
    int length = utf8SequenceLength(text, i);
    if (length > 0) {
      repaired.append(text.substr(i, static_cast<std::size_t>(length)));
      i += static_cast<std::size_t>(length);
    } else {
      repaired.append("\xEF\xBF\xBD");
      i += static_cast<std::size_t>(-length);
    }
  }
  return repaired;
}

}  // namespace pelora
