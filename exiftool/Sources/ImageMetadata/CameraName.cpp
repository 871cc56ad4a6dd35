/*
 * Builds camera names from maker and model text and puts them in order. The constructor strips
 * white space, the description methods join what is left, and the less-than operator compares the
 * joined texts in NFC. Normalisation serves the comparison alone: the stored fields keep the code
 * points they came with.
 */
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include "ImageMetadata/ImageMetadata.h"

namespace pelora {

namespace {

// The text without Unicode White_Space at either end (spaces, tabs, line
// and paragraph separators, no-break spaces, ...).
std::string trimmed(std::string_view text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  auto length = static_cast<int32_t>(text.size());
  int32_t start = 0;
  while (start < length) {
    int32_t next = start;
    UChar32 c;
    U8_NEXT(bytes, next, length, c);
    // ICU makes c negative for an ill-formed sequence, so malformed UTF-8 counts as text and stops
    // the trimming.
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    start = next;
  }
  int32_t end = length;
  // Going back no further than start makes a text of nothing but white space come out empty.
  while (end > start) {
    int32_t previous = end;
    UChar32 c;
    U8_PREV(bytes, start, previous, c);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    end = previous;
  }
  return std::string(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
}

// NFC in UTF-8, whose byte order is the order of code points.
std::string normalized(const std::string& text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  // Should ICU fail, the text is compared as it stands.
  if (U_FAILURE(status)) return text;
  icu::UnicodeString result = nfc->normalize(icu::UnicodeString::fromUTF8(text), status);
  if (U_FAILURE(status)) return text;
  std::string out;
  result.toUTF8String(out);
  return out;
}

}  // namespace

ImageMetadata::CameraName::CameraName(std::optional<std::string> make, std::string model)
    : model(trimmed(model)) {
  if (make) this->make = trimmed(*make);
}

std::string ImageMetadata::CameraName::description() const { return make ? *make + " " + model : model; }

std::string ImageMetadata::CameraName::debugDescription() const {
  return "Make: " + make.value_or("unknown") + ", Model: " + model;
}

bool operator<(const ImageMetadata::CameraName& a, const ImageMetadata::CameraName& b) {
  // "é" as U+00E9 and as "e" plus U+0301 normalise to the same bytes, so neither name sorts first.
  return normalized(a.description()) < normalized(b.description());
}

}  // namespace pelora
