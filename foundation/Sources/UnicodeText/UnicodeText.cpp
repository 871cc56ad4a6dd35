/*
 * Brings UTF-8 text to one canonical spelling and builds equality, ordering and case folding on
 * it. nfcNormalized does the central work: the comparisons and caseFolded hand it whatever they
 * cannot settle on the bytes alone. Pure ASCII skips ICU, since such text is already in NFC.
 */
#include "UnicodeText/UnicodeText.h"

#include <algorithm>

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

namespace pelora {
namespace {

const icu::Normalizer2* nfcNormalizer() {
  // Looked up once, on first use. ICU owns the instance, so nothing here may delete it; a failed
  // lookup stays null.
  static const icu::Normalizer2* normalizer = [] {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* instance = icu::Normalizer2::getNFCInstance(status);
    return U_SUCCESS(status) ? instance : nullptr;
  }();
  return normalizer;
}

bool isASCII(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

std::string nfcNormalized(std::string_view text) {
  if (isASCII(text)) return std::string(text);
  icu::UnicodeString unicode =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  // ICU puts U+FFFD in place of malformed bytes, so invalid text does not survive the round trip:
  // a lone byte FF comes back as EF BF BD.
  std::string back;
  unicode.toUTF8String(back);
  if (back != text) return std::string(text);  // not valid UTF-8
  const icu::Normalizer2* normalizer = nfcNormalizer();
  if (!normalizer) return back;
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString normal = normalizer->normalize(unicode, status);
  if (U_FAILURE(status)) return back;
  std::string out;
  normal.toUTF8String(out);
  return out;
}

bool canonicallyEqual(std::string_view a, std::string_view b) {
  if (a == b) return true;
  return nfcNormalized(a) == nfcNormalized(b);
}

bool canonicallyLess(std::string_view a, std::string_view b) {
  if (isASCII(a) && isASCII(b)) return a < b;
  return nfcNormalized(a) < nfcNormalized(b);
}

std::string caseFolded(std::string_view text) {
  if (isASCII(text)) {
    std::string folded(text);
    for (char& c : folded)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return folded;
  }
  std::string normal = nfcNormalized(text);
  icu::UnicodeString unicode =
      icu::UnicodeString::fromUTF8(icu::StringPiece(normal.data(), static_cast<int32_t>(normal.size())));
  std::string back;
  unicode.toUTF8String(back);
  if (back != normal) {
    // Not UTF-8: fold what can be told apart safely.
    for (char& c : normal)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return normal;
  }
  unicode.foldCase(U_FOLD_CASE_DEFAULT);
  std::string folded;
  unicode.toUTF8String(folded);
  // Folding can leave a sequence that is no longer in NFC, so the result is normalized again to
  // keep equal names equal byte for byte.
  return nfcNormalized(folded);
}

std::string trimmedWhitespace(std::string_view text) {
  constexpr std::string_view space = " \t\n\r\v\f";
  const auto first = text.find_first_not_of(space);
  if (first == std::string_view::npos) return {};
  // Some character is known to remain, so this search succeeds: " ab " gives first 1, last 2 and a
  // length of 2.
  const auto last = text.find_last_not_of(space);
  return std::string(text.substr(first, last - first + 1));
}

}  // namespace pelora
