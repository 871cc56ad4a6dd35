/*
 * Builds the texts, hashes and JSON of the errors that end the copy of a file. A reader failure
 * knows no URL, so `fromReaderError` joins it with the file's URL into a `FileCopyError` case
 * before the text is made. Each error computes its description once, at construction, from its
 * case. That text is neither encoded nor hashed: decoding goes back through the factories, which
 * build it anew. Encoding and decoding share no table of names, so the kind strings and keys of
 * both must be changed together.
 */
#include "TransferCore/FileCopyError.h"

#include "TransferCore/SourceFileReaderError.h"
#include "URL/URLCoding.h"

namespace pelora {

namespace {

// File URLs read as plain paths in messages; other URLs, which may have no path on disk, keep
// their full text.
std::string copyPathText(const URL& url) { return url.isFileURL() ? url.fileSystemPath() : url.absoluteString(); }

// Carries no URL, as the reader's cases have none: 7 of 10 bytes read gives "The source ended
// after 7 of 10 bytes". The final branch takes whatever case is not named above it, so a new case
// would silently get the "changed" text.
std::string describeCopyError(const SourceFileReaderError::Case& value) {
  return std::visit(
      [](const auto& c) -> std::string {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, SourceFileReaderError::Unreadable>)
          return c.message;
        else if constexpr (std::is_same_v<C, SourceFileReaderError::Truncated>)
          return "The source ended after " + std::to_string(c.read) + " of " + std::to_string(c.expected) + " bytes";
        else if constexpr (std::is_same_v<C, SourceFileReaderError::Cancelled>)
          return "Reading the source was cancelled";
        else
          return "The source changed while it was read";
      },
      value);
}

// The last branch stands for `TemplateInputsFailed`. A new case that also has `url` and `message`
// would compile and be described as a naming failure, so give it a branch of its own.
std::string describeCopyError(const FileCopyError::Case& value) {
  return std::visit(
      [](const auto& c) -> std::string {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, FileCopyError::Cancelled>)
          return "The copy was cancelled";
        else if constexpr (std::is_same_v<C, FileCopyError::SourceTruncated>)
          return copyPathText(c.url) + " ended after " + std::to_string(c.read) + " of " + std::to_string(c.expected) +
                 " bytes";
        else if constexpr (std::is_same_v<C, FileCopyError::SourceUnreadable>)
          return "Could not read " + copyPathText(c.url) + ": " + c.message;
        else if constexpr (std::is_same_v<C, FileCopyError::SourceUnstable>)
          return copyPathText(c.url) + " changed while it was copied";
        else if constexpr (std::is_same_v<C, FileCopyError::TemplateRefused>)
          return "Could not place the copy of " + copyPathText(c.url) + ": " + c.message;
        else
          return "Could not name the copy of " + copyPathText(c.url) + ": " + c.message;
      },
      value);
}

// `expected` goes before `read`, following the member order of `SourceTruncated`. Both are 64-bit
// integers, so swapping them would still compile and would report 10 of 7 bytes for a source that
// ended after 7 of 10.
FileCopyError::Case fromReaderError(const SourceFileReaderError& error, const URL& url) {
  return std::visit(
      [&](const auto& c) -> FileCopyError::Case {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, SourceFileReaderError::Unreadable>)
          return FileCopyError::SourceUnreadable{url, c.message};
        else if constexpr (std::is_same_v<C, SourceFileReaderError::Truncated>)
          return FileCopyError::SourceTruncated{url, c.expected, c.read};
        else if constexpr (std::is_same_v<C, SourceFileReaderError::Cancelled>)
          return FileCopyError::Cancelled{};
        else
          return FileCopyError::SourceUnstable{url};
      },
      error.value());
}

URL decodeURL(const Decoder& decoder) {
  return decoder.field("url", [](const Decoder& d) { return decodeValue<URL>(d); });
}

std::string decodeMessage(const Decoder& decoder) {
  return decoder.field("message", [](const Decoder& d) { return d.decodeString(); });
}

}  // namespace

SourceFileReaderError::SourceFileReaderError(Case value) : value_(std::move(value)), description_(describeCopyError(value_)) {}

// The description is made from `value_`, not from the parameter, which has been moved from by
// then. This needs `value_` to stay declared before `description_`, because members are
// initialised in declaration order.
FileCopyError::FileCopyError(Case value) : value_(std::move(value)), description_(describeCopyError(value_)) {}

FileCopyError::FileCopyError(const SourceFileReaderError& error, const URL& url)
    : FileCopyError(fromReaderError(error, url)) {}

void FileCopyError::hashInto(Hasher& hasher) const {
  // The position keeps apart cases with equal payloads, such as an unreadable source and a refused
  // template with the same URL and message. Reordering the variant therefore changes the hashes.
  hasher.combineBits(value_.index());
  std::visit(
      [&](const auto& c) {
        using C = std::decay_t<decltype(c)>;
        // `Cancelled` is the one case without a URL; the compile-time test keeps `c.url` from
        // being instantiated for it.
        if constexpr (!std::is_same_v<C, Cancelled>) hasher.combine(c.url.absoluteString());
        if constexpr (std::is_same_v<C, SourceTruncated>) {
          hasher.combine(c.expected);
          hasher.combine(c.read);
        }
        if constexpr (std::is_same_v<C, SourceUnreadable> || std::is_same_v<C, TemplateInputsFailed> ||
                      std::is_same_v<C, TemplateRefused>)
          hasher.combine(c.message);
      },
      value_);
}

// The three helpers write the keys that several cases share. Call order is key order, so `kind` is
// called first in every branch.
void Codable<FileCopyError>::encode(Encoder& encoder, const FileCopyError& error) {
  encoder.encodeEmptyObject();
  auto kind = [&](std::string_view name) { encoder.field("kind", [&](Encoder& e) { e.encode(name); }); };
  auto url = [&](const URL& value) { encoder.field("url", [&](Encoder& e) { encodeValue(e, value); }); };
  auto message = [&](const std::string& value) {
    encoder.field("message", [&](Encoder& e) { e.encode(std::string_view(value)); });
  };
  std::visit(
      [&](const auto& c) {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, FileCopyError::Cancelled>) {
          kind("cancelled");
        } else if constexpr (std::is_same_v<C, FileCopyError::SourceTruncated>) {
          kind("sourceTruncated");
          url(c.url);
          encoder.field("expected", [&](Encoder& e) { e.encode(c.expected); });
          encoder.field("read", [&](Encoder& e) { e.encode(c.read); });
        } else if constexpr (std::is_same_v<C, FileCopyError::SourceUnreadable>) {
          kind("sourceUnreadable");
          url(c.url);
          message(c.message);
        } else if constexpr (std::is_same_v<C, FileCopyError::SourceUnstable>) {
          kind("sourceUnstable");
          url(c.url);
        } else if constexpr (std::is_same_v<C, FileCopyError::TemplateRefused>) {
          kind("templateRefused");
          url(c.url);
          message(c.message);
        } else {
          kind("templateInputsFailed");
          url(c.url);
          message(c.message);
        }
      },
      error.value());
}

// Reads `kind` first, then just the payload keys that kind needs. A missing or mistyped key fails
// through the decoder instead of being given a default.
FileCopyError Codable<FileCopyError>::decode(const Decoder& decoder) {
  if (decoder.kind() != Decoder::Kind::object) decoder.typeMismatch("a keyed object");
  std::string kind = decoder.field("kind", [](const Decoder& d) { return d.decodeString(); });
  if (kind == "cancelled") return FileCopyError::cancelled();
  if (kind == "sourceTruncated") {
    URL url = decodeURL(decoder);
    auto expected = decoder.field("expected", [](const Decoder& d) { return d.decodeInt64(); });
    auto read = decoder.field("read", [](const Decoder& d) { return d.decodeInt64(); });
    return FileCopyError::sourceTruncated(url, expected, read);
  }
  if (kind == "sourceUnreadable") {
    // The URL is read into a local before the message because C++ leaves the evaluation order of
    // call arguments open. When both keys are bad, the URL's error is thus the one reported.
    URL url = decodeURL(decoder);
    return FileCopyError::sourceUnreadable(url, decodeMessage(decoder));
  }
  if (kind == "sourceUnstable") return FileCopyError::sourceUnstable(decodeURL(decoder));
  if (kind == "templateInputsFailed") {
    URL url = decodeURL(decoder);
    return FileCopyError::templateInputsFailed(url, decodeMessage(decoder));
  }
  if (kind == "templateRefused") {
    URL url = decodeURL(decoder);
    return FileCopyError::templateRefused(url, decodeMessage(decoder));
  }
  // Failing from inside the field's own decoder lets the error be raised at `kind` rather than at
  // the enclosing object. The lambda declares an `int` result but returns none, so it relies on
  // `fail` throwing.
  decoder.field("kind", [&](const Decoder& d) -> int {
    d.fail(DecodingError::Kind::dataCorrupted, "No FileCopyError is named " + kind);
  });
  // Ends the function with a throw on every path, as the compiler cannot tell that the call above
  // does not return.
  throw DecodingError(DecodingError::Kind::dataCorrupted, "kind", "No FileCopyError is named " + kind);
}

}  // namespace pelora
